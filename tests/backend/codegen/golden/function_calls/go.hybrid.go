package main

import (
    "fmt"
)


func main() {
    add := func(a float64, b float64) float64 {
        return (a + b);
    };
    _ = add
    fmt.Println(func() float64 { var __zdo_arg_1 float64 = 1.0; _ = __zdo_arg_1; var __zdo_arg_2 float64 = 2.0; _ = __zdo_arg_2; return (__zdo_arg_1 + __zdo_arg_2) }());
    fmt.Println(func() float64 { var __zdo_arg_3 float64 = 3.0; _ = __zdo_arg_3; var __zdo_arg_4 float64 = 4.0; _ = __zdo_arg_4; return (__zdo_arg_3 + __zdo_arg_4) }());
}
