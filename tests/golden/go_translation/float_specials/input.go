package main

import "fmt"

func main() {
	zero := 0.0
	big := 1e308
	fmt.Println(1/zero, -1/zero, zero/zero)
	fmt.Println(big*10, -big*10, big*10-big*10)
	fmt.Print(1/zero, " ", zero/zero, "\n")
	fmt.Println(-zero, -(zero * 2))
}
