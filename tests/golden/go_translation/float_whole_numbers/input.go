package main

import "fmt"

const big = 2e10

func scaled(v float64) float64 {
	return v * 3
}

func main() {
	x := 1e6
	var f float64 = 3
	fmt.Println(x, f, big)
	fmt.Println(scaled(big), x/4, f*1e6, -x)
	xs := []float64{1e6, 2.5, 3, 1e21}
	fmt.Println(xs[0], xs[3], len(xs))
	total := 0.0
	for _, v := range xs {
		total += v
	}
	fmt.Println(total)
	var y float64
	y = 123456789
	fmt.Println(y, y/1e9, 100000.0, 999999.0)
	n := 4
	fmt.Println(float64(n)*250000, n*250000)
}
