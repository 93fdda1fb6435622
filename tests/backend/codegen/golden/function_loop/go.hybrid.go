package main

import (
    "fmt"
)


func main() {
    total := func(n float64) float64 {
        s := 0.0
        i := 0.0
        for (i < n) {
            i = (i + 1.0);
            s = (s + i);
        }
        return s;
    };
    _ = total
    fmt.Println(total(4.0));
}
