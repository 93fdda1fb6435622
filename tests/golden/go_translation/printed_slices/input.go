package main

import "fmt"

func main() {
	xs := []int{1, 2, 3}
	fmt.Println(xs)
	fs := []float64{1.5, 2, -0.25}
	fmt.Println(fs)
	ss := []string{"a", "b"}
	fmt.Println(ss)
	empty := []int{}
	fmt.Println(empty)
	xs = append(xs, 40)
	fmt.Println("xs:", xs, len(xs))
}
