package main

import "fmt"

func twice(n int) int {
	return n * 2
}

func main() {
	for i := 0; i < 5; i++ {
		switch k := i * 2; k {
		case 0:
			fmt.Println("zero")
		case 2, 4:
			fmt.Println("small", k)
		default:
			fmt.Println("large", k)
		}
	}
	switch n := 7; {
	case n > 5:
		fmt.Println("above five")
	default:
		fmt.Println("at most five")
	}
	switch twice(3) {
	case 4:
		fmt.Println("four")
	case 6, 8:
		fmt.Println("six or eight")
	}
	switch name := "go"; name {
	case "rust":
		fmt.Println("crab")
	case "go":
		fmt.Println("gopher")
	}
	limit := 5
	switch above := limit > 2; above {
	case false:
		fmt.Println("no")
	case true:
		fmt.Println("yes")
	}
	switch j := 9; j {
	default:
		fmt.Println("only default", j)
	}
}
