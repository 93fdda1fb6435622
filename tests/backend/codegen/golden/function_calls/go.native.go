package main

import (
    "fmt"
)


func main() {
    add := func(a float64, b float64) float64 {
        return (a + b);
    };
    _ = add
    fmt.Println(func() any { var __zdo_arg_1 any = 1.0; _ = __zdo_arg_1; var __zdo_arg_2 any = 2.0; _ = __zdo_arg_2; return (__zdo_arg_1 + __zdo_arg_2) }());
    fmt.Println(func() any { var __zdo_arg_3 any = 3.0; _ = __zdo_arg_3; var __zdo_arg_4 any = 4.0; _ = __zdo_arg_4; return (__zdo_arg_3 + __zdo_arg_4) }());
}
