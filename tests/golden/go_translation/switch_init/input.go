package main

import "fmt"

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
}
