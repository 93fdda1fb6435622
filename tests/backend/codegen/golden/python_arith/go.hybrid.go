package main

import (
    "fmt"
)


func main() {
    x := 2.0
    y := (x * 3.0)
    fmt.Println(int64(y));
}
