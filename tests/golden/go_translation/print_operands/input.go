package main

import "fmt"

func main() {
	f := 1.5
	n := 2
	fmt.Println(f, n, "x")
	fmt.Println("sum:", n+3, "half:", f/3)
	xs := []int{1, 4, 9}
	fmt.Println(xs[2], xs[0]+xs[1])
	fmt.Println(len(xs), "items")
}
