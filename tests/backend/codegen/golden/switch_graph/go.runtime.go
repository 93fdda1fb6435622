<<prelude>>

func main() {
    var s any = float64(3)
    {
        var __zdo_switch_1 any = s
        if ((rTruth(rCall("relational", "__binary_==", []any{__zdo_switch_1, float64(1)})))) {
            _ = any(rCall("runtime", "print", []any{float64(1)}));
        } else if ((rTruth(rCall("relational", "__binary_==", []any{__zdo_switch_1, float64(2)}))) || (rTruth(rCall("relational", "__binary_==", []any{__zdo_switch_1, float64(3)})))) {
            _ = any(rCall("runtime", "print", []any{float64(2)}));
        } else {
            _ = any(rCall("runtime", "print", []any{float64(0)}));
        }
    }
}
