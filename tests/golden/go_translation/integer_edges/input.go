package main

import "fmt"

func main() {
	var m int64 = -9223372036854775808
	var neg int64 = -1
	fmt.Println(m/neg, m%neg)
	var big uint64 = 18446744073709551615
	fmt.Println(big, big+1)
	var h uint16 = 65535
	fmt.Println(h * h)
	var s int16 = 300
	s = s * 300
	fmt.Println(s)
	var i32 int32 = 2147483647
	i32 += 1
	fmt.Println(i32)
	var one uint8 = 1
	shift := 9
	fmt.Println(one<<shift, one<<7)
	var q int8 = -128
	fmt.Println(q>>shift, q>>1)
	var b byte = 200
	b += 100
	fmt.Println(b)
	var r int = -17
	fmt.Println(r/5, r%5, -r%5)
	var k uint32 = 1
	k = ^k
	fmt.Println(k, k&^255)
}
