<<prelude>>

func main() {
    var x any = float64(4)
    rCall("runtime", "cat", []any{"x="});
    rCall("runtime", "cat", []any{x});
    rCall("runtime", "cat", []any{"\n"});
    rCall("runtime", "cat", []any{"sum", rCall("arithmetic", "__binary_+", []any{x, 2.5}), "\n"});
}
