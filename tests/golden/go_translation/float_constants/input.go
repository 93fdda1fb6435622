package main

import "fmt"

const Pi = 3.14159

func area(r float64) float64 {
	return Pi * r * r
}

func main() {
	f := 1_000.5
	g := 4 / 2.0
	h := 5 / 2.0
	q := 5 / 2
	third := 1 / 3.0
	fmt.Println(f, g, h, q)
	fmt.Println(third * 3)
	fmt.Println(area(2))
	fmt.Println(0.1+0.2, 0.25*4)
	var x float64 = 7
	fmt.Println(x / 2)
}
