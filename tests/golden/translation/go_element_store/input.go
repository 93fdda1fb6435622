package main

import "fmt"

func main() {
	xs := []int{10, 14, 3}
	i := 0
	for i < 2 {
		xs[i] = xs[i+1] + xs[i+1]/4
		i = i + 1
	}
	xs[2] = xs[0] - 1
	fmt.Println(xs[0])
	fmt.Println(xs[1])
	fmt.Println(xs[2])
}
