package main

import "fmt"

type Meters int

type Small uint8

type Celsius float64

func (m Meters) Double() Meters {
	return m * 2
}

func (m Meters) Plus(n Meters) Meters {
	return m + n
}

func (s Small) Next() Small {
	return s + 1
}

func half(c Celsius) Celsius {
	return c / 2
}

func main() {
	var d Meters = 21
	fmt.Println(d.Double())
	fmt.Println(d.Plus(4).Double())
	fmt.Println(d, Meters(5)+d > d, int(d)*3)
	var s Small = 254
	fmt.Println(s.Next(), s.Next().Next())
	fmt.Println(half(5))
	var z Meters
	fmt.Println(z)
}
