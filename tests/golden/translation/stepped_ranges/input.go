package main

import "fmt"

func main() {
	for i := 10; i > 0; i -= 3 {
		fmt.Println(i)
	}
	for i := 2; i < 9; i += 3 {
		fmt.Println(i)
	}
}
