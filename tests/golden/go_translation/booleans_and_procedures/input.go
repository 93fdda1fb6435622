package main

import "fmt"

func report(label string, ok bool) {
	fmt.Println(label, ok)
}

func positive(n int) bool {
	return n > 0
}

func main() {
	done := false
	fmt.Println(done)
	done = positive(3)
	fmt.Println(done)
	report("negative", positive(-2))
	flag := 5 > 2 && !done
	fmt.Println(flag, !flag)
	var small int8 = 65
	fmt.Println(small)
	small += 70
	fmt.Println(small)
	var letter uint8 = 66
	fmt.Println(letter, small < 0)
}
