package main

import (
    "fmt"
)


func main() {
    x := 10.0
    y := 4.0
    z := ((x + y) / y)
    fmt.Println(z);
    w := ((x * y) - 3.0)
    fmt.Println(w);
}
