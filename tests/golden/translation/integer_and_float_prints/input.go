package main

import "fmt"

func main() {
	total := 0
	for i := 1; i <= 3; i++ {
		total = total + i*4194025
		fmt.Println(i)
	}
	fmt.Println(total)
	x := 3.0
	fmt.Println(x)
	fmt.Println(x / 4)
	fmt.Println(float64(total))
}
