package main

import "fmt"

func main() {
	x := 0.0
	fmt.Println(-0 + 0.0)
	fmt.Println(-x + 0.0)
	fmt.Println(-x)
	y := -x + 0.0
	fmt.Println(y)
}
