package main

import (
    "fmt"
)

func uastPaste(sep string, values ...any) string {
	out := ""
	for i, v := range values {
		if i > 0 {
			out += sep
		}
		switch x := v.(type) {
		case bool:
			if x {
				out += "TRUE"
			} else {
				out += "FALSE"
			}
		case float64:
			out += fmt.Sprintf("%.15g", x)
		default:
			out += fmt.Sprint(x)
		}
	}
	return out
}

func main() {
    n := 7.0
    s := uastPaste("", "n=", n, " half=", (n / 2.0))
    fmt.Println(s);
    fmt.Println(uastPaste("", s, "!", s));
}
