package main

import "fmt"

var op func(int, int) int

func add(a, b int) int { return a + b }

func main() {
	op = add
	fmt.Println(op(2, 3))
	op = func(a, b int) int { return a * b }
	fmt.Println(op(4, 5))
}
