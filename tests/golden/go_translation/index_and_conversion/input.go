package main

import "fmt"

func mean(xs []int) float64 {
	total := 0
	for i := 0; i < len(xs); i++ {
		total += xs[i]
	}
	return float64(total) / float64(len(xs))
}

func main() {
	xs := []int{3, 1, 4, 1, 5}
	weighted := 0
	for i := 0; i < len(xs); i++ {
		weighted += xs[i] * i
	}
	fmt.Println(weighted, xs[len(xs)-1], len(xs))
	fmt.Println(mean(xs), mean([]int{2, 3}))
	ys := []float64{0.5, 1.5, 2.25}
	for j := range ys {
		fmt.Println(j, ys[j]*float64(j+1))
	}
	k := 2
	fmt.Println(ys[k]/2, float64(k)+0.5, ys[k-1])
	n := 7
	half := float64(n) / 2
	fmt.Println(half, float64(n/2)+0.25)
	var small int8 = -3
	fmt.Println(float64(small) * 1.5)
}
