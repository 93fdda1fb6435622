package main

import (
    "fmt"
)


func main() {
    var fact func(float64) float64
    fact = func(n float64) float64 {
        if ((n <= 1.0)) {
            return 1.0;
        }
        return (n * fact((n - 1.0)));
    };
    _ = fact
    fmt.Println(fact(5.0));
    fmt.Println(fact(10.0));
}
