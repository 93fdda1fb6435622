package main

import "fmt"

func add(a int, b int) int {
	return a + b
}

func main() {
	x := 10
	y := x*2 + 1
	if x > 5 {
		fmt.Println("big")
	} else if x > 2 {
		fmt.Println("medium")
	} else {
		fmt.Println("small")
	}
	i := 0
	for i < 3 {
		i++
	}
	for k := 0; k < 3; k++ {
		fmt.Println(k)
	}
	items := []int{1, 2, 3}
	for _, item := range items {
		fmt.Println(item)
	}
	fmt.Println(items[0])
	fmt.Println(add(x, y))
	p, q := 5, 2
	p, q = q, p
	p += q
	fmt.Printf("%d %d\n", p, q)
	fmt.Println(p, q)
	r := (p - 9) / q
	label := "r="
	fmt.Println(label + "!")
}
