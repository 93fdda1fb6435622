package main

import (
    "fmt"
)


func main() {
    i := 0.0
    for (i < 3.0) {
        i = (i + 1.0);
    }
    fmt.Println(i);
}
