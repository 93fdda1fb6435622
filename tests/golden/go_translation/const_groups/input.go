package main

import "fmt"

type Weekday int

const (
	Sunday Weekday = iota
	Monday
	Tuesday
)

const (
	_  = iota
	KB = 1 << (10 * iota)
	MB
	GB
)

const (
	A, B = iota, iota * 10
	C, D
)

const limit int8 = 100

func scaled(n int) int {
	const (
		step = iota + 3
		twice
	)
	return n*step + twice
}

func main() {
	const (
		x = iota * 10
		_
		y
	)
	fmt.Println(Sunday, Monday, Tuesday)
	fmt.Println(KB, MB, GB)
	fmt.Println(A, B, C, D)
	fmt.Println(x, y)
	fmt.Println(scaled(2), limit+1)
	var d Weekday = Tuesday
	fmt.Println(d == Tuesday, d-Monday)
}
