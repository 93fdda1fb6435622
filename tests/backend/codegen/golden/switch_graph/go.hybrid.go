package main

import (
    "fmt"
)


func main() {
    s := 3.0
    {
        __zdo_switch_1 := s
        if ((__zdo_switch_1 == 1.0)) {
            fmt.Println(1.0);
        } else if ((__zdo_switch_1 == 2.0) || (__zdo_switch_1 == 3.0)) {
            fmt.Println(2.0);
        } else {
            fmt.Println(0.0);
        }
    }
}
