package main

import "fmt"

func main() {
	a, b := 48, 18
	for b != 0 {
		a, b = b, a%b
	}
	fmt.Println(a)
	x, y := 1, 2
	x, y = y, x
	fmt.Println(x)
	fmt.Println(y)
}
