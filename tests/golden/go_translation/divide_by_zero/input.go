package main

import "fmt"

func divide(a int, b int) int {
	return a / b
}

func main() {
	fmt.Println(divide(7, 2))
	fmt.Println(divide(7, 0))
	fmt.Println("not reached")
}
