package main

import (
	"fmt"
	"math"
)

func main() {
	nan := math.NaN()
	negZero := math.Copysign(0.0, -1.0)
	inf := math.Inf(1)
	negInf := math.Inf(-1)
	fmt.Println(math.Max(nan, 1.5), math.Max(nan, inf), math.Min(negInf, nan), math.Min(2.5, nan))
	fmt.Println(math.Max(0.0, negZero), math.Max(negZero, negZero), math.Min(0.0, negZero), math.Min(negZero, 0.0))
	fmt.Println(math.Mod(-7.0, 3.0), math.Mod(7.0, -3.0), math.Mod(negZero, 3.0), math.Mod(5.0, negInf), math.Mod(1.0, 0.0))
	fmt.Println(math.Ceil(-0.5), math.Ceil(negInf), math.Ceil(nan), math.Ceil(4.0001))
	fmt.Println(math.Pow(2.0, 0.5), math.Pow(-2.0, 3.0), math.Pow(1.0, nan), math.Pow(-1.0, inf), math.Pow(0.0, -1.0), math.Pow(negZero, -3.0))
	fmt.Println(math.Pow(10.0, 400.0), math.Pow(-10.0, 401.0), math.Pow(-8.0, 1.0/3.0))
	fmt.Println(math.IsInf(negInf, 0), math.IsInf(negInf, 1), math.IsInf(inf, 1), math.IsInf(nan, 0))
	fmt.Println(math.Copysign(2.0, negZero), math.Copysign(negZero, 1.0), math.Inf(0), math.Sqrt(16.0), math.Sqrt(2.0))
}
