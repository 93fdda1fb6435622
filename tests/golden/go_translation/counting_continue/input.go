package main

import "fmt"

func main() {
	sum := 0
	for i := 0; i < 10; i++ {
		if i%3 == 0 {
			continue
		}
		sum += i
	}
	fmt.Println(sum)
	steps := 0
	for j := 10; j > 0; j -= 3 {
		if j == 7 {
			continue
		}
		steps++
	}
	fmt.Println(steps)
	n := 0
	for n < 5 {
		n++
		if n == 2 {
			continue
		}
		fmt.Println(n)
	}
}
