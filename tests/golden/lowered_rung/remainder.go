package main

import "fmt"

func twice(v int) int { return v * 2 }

func main() {
	a := 17
	fmt.Println(twice(a) % 5)
	fmt.Println(twice(-a) % 5)
	r := (a - twice(3)) % (twice(2) - 1)
	fmt.Println(r)
}
