package main

import (
    "fmt"
)


func main() {
    x := 4.0
    fmt.Print("x=");
    fmt.Print(x);
    fmt.Print("\n");
    fmt.Print("sum", " ", (x + 2.5), " ", "\n");
}
