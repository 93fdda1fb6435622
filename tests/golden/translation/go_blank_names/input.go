package main

import "fmt"

func twice(a int) int {
	return a * 2
}

func show(a int) int {
	fmt.Println(a)
	return a + 1
}

func main() {
	_ = twice
	x := 5
	_ = x
	_ = show(x)
	fmt.Println(twice(x))
}
