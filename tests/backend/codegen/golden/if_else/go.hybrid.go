package main

import (
    "fmt"
)


func main() {
    x := 3.0
    if ((x > 5.0)) {
        fmt.Println("big");
    } else {
        if ((x > 2.0)) {
            fmt.Println("medium");
        } else {
            fmt.Println("small");
        }
    }
}
