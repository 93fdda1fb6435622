package main

import "fmt"

func main() {
	n1 := 2
	n2 := (n1 + 1) / 5
	f3 := 1.5
	c4 := 0
	fmt.Println(n2)
	fmt.Println(f3)
	fmt.Println(c4)
}
