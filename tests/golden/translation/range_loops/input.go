package main

import "fmt"

func main() {
	xs := []int{4, 5, 6}
	total := 0
	for i, v := range xs {
		total = total + i*v
	}
	fmt.Println(total)
	for i := range xs {
		fmt.Println(i)
	}
}
