package main

import "fmt"

func grow(a int) int {
	b := a / 4
	return a + b
}

func main() {
	xs := []int{10, 14, 3}
	i := 0
	for i < 2 {
		xs[i] = grow(xs[i+1])
		i = i + 1
	}
	xs[2] = xs[0] - 1
	fmt.Println(xs[0])
	fmt.Println(xs[1])
	fmt.Println(xs[2])
}
