package main

import "fmt"

func main() {
	flags := []bool{true, false, true}
	fmt.Println(flags)
	ok := len(flags) > 2
	fmt.Println(ok, !ok)
	fmt.Printf("%v %t\n", ok, !ok)
	s := fmt.Sprintf("flag=%v", ok)
	fmt.Println(s)
	more := append(flags, ok)
	fmt.Println(more)
}
