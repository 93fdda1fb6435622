package main

import (
    "fmt"
)


func main() {
    var v []float64 = []float64{1.0, 2.0, 3.0}
    s := 0.0
    for _, x := range v {
        s = (s + x);
    }
    fmt.Println(s);
}
