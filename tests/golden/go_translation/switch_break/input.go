package main

import "fmt"

func classify(n int) int {
	switch {
	case n < 0:
		return -1
	case n%2 == 0:
		if n > 100 {
			break
		}
		return 2
	}
	return 0
}

func main() {
	total := 0
	for i := 0; i < 7; i++ {
		switch i % 3 {
		case 0:
			if i > 2 {
				break
			}
			fmt.Println("zero at", i)
			total += 1
		case 1:
			for j := 0; j < 5; j++ {
				if j == 2 {
					break
				}
				total += 10
			}
			fmt.Println("one at", i)
		default:
			if i == 5 {
				fmt.Println("five")
				break
			}
			fmt.Println("two at", i)
		}
		total += 100
	}
	fmt.Println(total)
	fmt.Println(classify(-3), classify(4), classify(200), classify(7))
	for k := 0; k < 3; k++ {
		switch k {
		case 1:
			switch {
			case k > 0:
				if k == 1 {
					break
				}
				fmt.Println("inner")
			}
			fmt.Println("after inner", k)
		default:
			fmt.Println("k", k)
		}
	}
}
