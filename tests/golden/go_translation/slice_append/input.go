package main

import "fmt"

func main() {
	xs := []int{}
	for i := 1; i <= 5; i++ {
		xs = append(xs, i*i)
	}
	fmt.Println(len(xs))
	total := 0
	for _, v := range xs {
		total += v
	}
	fmt.Println(total)
	ys := []int{100, 200}
	zs := append(xs, ys...)
	zs = append(zs, 300, 400)
	fmt.Println(len(zs))
	for _, v := range zs {
		if v > 20 {
			fmt.Println(v)
		}
	}
}
