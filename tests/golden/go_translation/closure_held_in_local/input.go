package main

import "fmt"

func square(n int) int {
	return n * n
}

func main() {
	x := 1
	f := func() int { return x * 10 }
	fmt.Println(f())
	x = 2
	fmt.Println(f())
	op := square
	fmt.Println(op(op(3)))
}
