package main

import "fmt"

func grade(score int) string {
	switch {
	case score >= 90:
		return "A"
	case score >= 80:
		return "B"
	}
	return "C"
}

func main() {
	for i := 0; i < 6; i++ {
		switch {
		case i == 1:
			continue
		case i == 3:
			fmt.Println("three")
			break
		}
		fmt.Println(i)
	}
	s := "b"
	for i := 0; i < 3; i++ {
		suffix := "c"
		if i == 1 {
			suffix = "x"
		} else if i == 2 {
			suffix = "z"
		}
		switch s + suffix {
		case "ac", "bc":
			fmt.Println("bc")
		default:
			fmt.Println("other", s+suffix)
		case "bz":
			fmt.Println("bz")
		}
	}
	n := 0
	switch n {
	default:
		fmt.Println("default only")
		break
	}
	switch n + 1 {
	}
	fmt.Println(grade(95), grade(85), grade(10))
	count := 0
	for k := 0; k < 4; k++ {
		switch k % 2 {
		case 0:
			for j := 0; j < 3; j++ {
				if j == 1 {
					continue
				}
				count += j
			}
		case 1:
			count += 100
		}
	}
	fmt.Println(count)
}
