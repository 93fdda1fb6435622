package main

import "fmt"

type Color int

func (c Color) String() string {
	switch c {
	case 0:
		return "red"
	case 1:
		return "green"
	}
	return "blue"
}

type Meters int

func (m Meters) Double() Meters {
	return m * 2
}

type Fault int

func (f Fault) Error() string {
	return "fault"
}

func (f Fault) String() string {
	return "not printed"
}

func main() {
	c := Color(1)
	fmt.Println(c)
	fmt.Println(Color(0), Color(2), Meters(3).Double())
	fmt.Println("color", c.String(), int(c)+1)
	var f Fault = 7
	fmt.Println(f, int(f))
}
