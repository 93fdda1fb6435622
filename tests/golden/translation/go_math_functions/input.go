package main

import (
	"fmt"
	"math"
)

func main() {
	x := 2.5
	fmt.Println(math.Copysign(3.5, -1.0), math.Copysign(-2.0, 1.0))
	fmt.Println(math.Abs(-4.25), math.Floor(x), math.Ceil(x))
	fmt.Println(math.Sqrt(16.0), math.Pow(x, 2.0))
	fmt.Println(math.Max(3.0, x), math.Min(3.0, x))
	fmt.Println(math.Trunc(-2.7), math.Mod(-7.5, 2.0), math.Mod(7.5, -2.0))
	fmt.Println(math.Inf(1), math.Inf(-1), math.IsNaN(math.NaN()), math.IsNaN(x))
}
