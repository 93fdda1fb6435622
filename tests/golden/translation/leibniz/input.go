package main

import "fmt"

func main() {
	sum := 0.0
	for i := 0; i < 1000; i++ {
		term := 1.0 / float64(2*i+1)
		if i%2 == 0 {
			sum += term
		} else {
			sum -= term
		}
	}
	fmt.Println(4 * sum)
}
