package main

import "fmt"

type Meters int

func square(n int) int {
	fmt.Println("squaring", n)
	return n * n
}

func main() {
	count := 6
	ratio := 2.5
	name := "go"
	ready := count > 3
	var small int8 = -7
	var far Meters = 12
	fmt.Printf("%d\n", count)
	fmt.Printf("count=%d ratio=%v name=%s ready=%t 100%%\n", count, ratio, name, ready)
	fmt.Printf("%v|%v|%v|%v|%g\n", small, far, !ready, name, ratio*3)
	fmt.Printf("square %d then %d\n", square(count), square(2))
	fmt.Printf("no line end;")
	fmt.Printf(" tab\tand \"quotes\"\n")
	fmt.Print("a", 1, "\n")
	fmt.Print(1, 2, "b", true, false, "\n")
	fmt.Print(count, ratio, small, far, "\n")
	fmt.Print(name, name, count, "\n")
	fmt.Print()
	fmt.Print(square(3), "\n")
}
