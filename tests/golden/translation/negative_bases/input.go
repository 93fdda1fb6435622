package main

import "fmt"

func main() {
	a := -1
	b := 255
	for i := 0; i < 2; i++ {
		fmt.Printf("%x %X %o|%8x|%-6x|%#x\n", a-i, -b, -8+i, a, b, -b)
	}
	fmt.Printf("%x %d\n", -2, a)
}
