package main

import "fmt"

func even(n int) bool {
	return n%2 == 0
}

func main() {
	ok := true
	done := false
	fmt.Println(ok)
	fmt.Println(done, ok)
	s := fmt.Sprintf("%v", true)
	fmt.Println(s)
	fmt.Printf("%t\n", done)
	fmt.Printf("%v and %v\n", ok, done)
	fmt.Printf("[%6t]\n", ok)
	fmt.Printf("%-6v|\n", done)
	label := fmt.Sprintf("even(4)=%v even(3)=%t", even(4), even(3))
	fmt.Println(label)
	a, b := 3, 7
	fmt.Println(a < b, a == b, a != b)
	fmt.Printf("%v %t\n", a > b, b >= 7)
	fmt.Println("ok:", ok && !done)
	fmt.Println(fmt.Sprintf("%5v|%-7t|", true, done))
}
