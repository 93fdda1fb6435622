package main

import "fmt"

func ping(n int) int {
	if n <= 0 {
		return 0
	}
	return 1 + pong(n-1)
}

func pong(n int) int {
	if n <= 0 {
		return 0
	}
	return 2 + ping(n-1)
}

func main() {
	fmt.Println(ping(5))
	fmt.Println(pong(4))
	fmt.Println(ping(0))
}
