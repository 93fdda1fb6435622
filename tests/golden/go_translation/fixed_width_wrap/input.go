package main

import "fmt"

func main() {
	var a int8 = 127
	a++
	fmt.Println(a)
	var b int8 = -100
	b = b - 100
	fmt.Println(b)
	var c int8 = 64
	c *= 2
	fmt.Println(c)
	d := int8(-128)
	d = -d
	fmt.Println(d)
	var u uint32 = 0
	u--
	fmt.Println(u)
	var v uint32 = 4000000000
	v += 500000000
	fmt.Println(v)
	var w uint32 = 65536
	w = w * w
	fmt.Println(w)
	var x uint32 = 7
	fmt.Println(x / 2)
	var y int8 = -7
	fmt.Println(y / 2, y % 2)
}
