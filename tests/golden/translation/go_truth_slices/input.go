package main

import "fmt"

func main() {
	flags := []bool{true, false, true}
	fmt.Println(flags)
	count := 0
	for i := 0; i < len(flags); i++ {
		if flags[i] {
			count++
		}
	}
	more := append(flags, count > 1)
	fmt.Println(more, count)
	none := []bool{}
	fmt.Println(none)
}
