package main

import (
	"fmt"
	"math"
)

func main() {
	negZero := math.Copysign(0.0, -1.0)
	inf := math.Inf(1)
	negInf := math.Inf(-1)
	fmt.Println(math.Pow(negZero, 3.0), math.Pow(negZero, 2.0), math.Pow(0.0, -2.0), math.Pow(negZero, -2.0), math.Pow(negZero, negInf))
	fmt.Println(math.Pow(0.5, inf), math.Pow(0.5, negInf), math.Pow(2.0, inf), math.Pow(2.0, negInf), math.Pow(-0.5, inf), math.Pow(-3.0, negInf))
	fmt.Println(math.Pow(negInf, -3.0), math.Pow(negInf, -2.0), math.Pow(negInf, 3.0), math.Pow(negInf, 2.0), math.Pow(negInf, 0.5), math.Pow(negInf, -0.5))
	fmt.Println(math.Pow(inf, -1.0), math.Pow(inf, 2.0), math.Pow(-2.0, 0.5), math.Pow(math.NaN(), 0.0), math.Pow(1.0, math.NaN()), math.Pow(-8.0, 3.0))
	fmt.Println(math.Max(negZero, 0.0), math.Min(0.0, 0.0), math.Max(-3.0, -4.0), math.Min(-3.0, -4.0))
}
