package main

import "fmt"

type Meters int

func (m Meters) Double() Meters {
	return m * 2
}

func (m Meters) Plus(n Meters) Meters {
	return m + n
}

func main() {
	var d Meters = 21
	fmt.Println(d.Double())
	fmt.Println(d.Plus(4).Double())
}
