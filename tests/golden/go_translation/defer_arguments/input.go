package main

import "fmt"

func show(label string, n int) {
	fmt.Println(label, n)
}

func work(n int) int {
	defer show("leaving", n)
	n = n * 10
	fmt.Println("working", n)
	return n + 1
}

func main() {
	x := 1
	defer show("first", x)
	x = 5
	defer show("second", x)
	x = 9
	fmt.Println("result", work(x))
}
