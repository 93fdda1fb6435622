package main

import (
    "fmt"
)


func main() {
    var ping func(float64) float64
    var pong func(float64) float64
    ping = func(n float64) float64 {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (1.0 + pong((n - 1.0)));
    };
    _ = ping
    pong = func(n float64) float64 {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (2.0 + ping((n - 1.0)));
    };
    _ = pong
    fmt.Println(ping(5.0));
    fmt.Println(pong(4.0));
}
