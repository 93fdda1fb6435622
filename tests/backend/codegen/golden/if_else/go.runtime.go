<<prelude>>

func main() {
    var x any = float64(3)
    if (rTruth(rCall("relational", "__binary_>", []any{x, float64(5)}))) {
        rCall("runtime", "print", []any{"big"});
    } else {
        if (rTruth(rCall("relational", "__binary_>", []any{x, float64(2)}))) {
            rCall("runtime", "print", []any{"medium"});
        } else {
            rCall("runtime", "print", []any{"small"});
        }
    }
}
