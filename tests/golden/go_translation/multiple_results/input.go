package main

import "fmt"

func divmod(a int, b int) (int, int) {
	return a / b, a % b
}

func minmax(a, b int) (lo int, hi int) {
	if a < b {
		return a, b
	}
	return b, a
}

func main() {
	q, r := divmod(17, 5)
	fmt.Println(q, r)
	lo, hi := minmax(9, 4)
	fmt.Println(lo, hi)
	a, b := 1, 2
	a, b = b, a
	fmt.Println(a, b)
	x, y, z := 1, 2, 3
	x, y, z = z, x, y
	fmt.Println(x, y, z)
}
