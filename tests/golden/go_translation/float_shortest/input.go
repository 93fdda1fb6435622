package main

import "fmt"

func third(x float64) float64 {
	return x / 3
}

func main() {
	whole := 5.0
	fmt.Println(whole, 2.5, -2.5, 100.0, 123456.0, 123456.7)
	fmt.Println(third(1), third(2), third(10), third(-1))
	a := 0.1
	b := 0.2
	fmt.Println(a+b, a*3, 1-a*9)
	fmt.Println(1e6, 1234567.0, 999999.9, 1e20, 1e21, 1e23, -4.5e15)
	fmt.Println(0.0001, 0.000123, 0.00001, -1.5e-7, 5e-324)
	fmt.Println(1.7976931348623157e308, 2.2250738585072014e-308, 9007199254740993.0)
	xs := []float64{0.5, 1e-5, 2.0 / 3.0}
	for i := range xs {
		fmt.Println(i, xs[i], xs[i]*100)
	}
	n := 7
	fmt.Println(float64(n)/2, float64(n)/1e7, float64(n)*1e20)
	zero := 0.0
	fmt.Println(zero, zero*-1, -2.5*zero)
	fmt.Print(whole, third(1), "\n")
	fmt.Print("total: ", third(4), "\n")
	fmt.Printf("%v %g|%v\n", 1e6, third(2), whole)
	power := 1.0
	for i := 0; i < 70; i++ {
		power *= 2
		if i%23 == 0 {
			fmt.Println(i, power, 1/power)
		}
	}
	total := 0.0
	for i := 1; i <= 10; i++ {
		total += 0.1
	}
	fmt.Println(total, total*total, total/7)
}
