<<prelude>>
func uastJoinedDigits(v any) any {
	w := v
	if items, ok := v.([]any); ok && len(items) == 1 {
		w = items[0]
	}
	x, ok := w.(float64)
	if !ok {
		return v
	}
	if !(math.Abs(x) < 9.2e18) {
		return v
	}
	return strconv.FormatInt(int64(x), 10)
}

func py_float_text(v float64) string {
	if math.IsNaN(v) {
		return "nan"
	}
	if math.IsInf(v, 0) {
		if v > 0 {
			return "inf"
		}
		return "-inf"
	}
	if v == 0 {
		if math.Signbit(v) {
			return "-0.0"
		}
		return "0.0"
	}
	if a := math.Abs(v); a < 1e-4 || a >= 1e16 {
		return strconv.FormatFloat(v, 'e', -1, 64)
	}
	s := strconv.FormatFloat(v, 'f', -1, 64)
	if !strings.Contains(s, ".") {
		s += ".0"
	}
	return s
}

func uastJoinedFloat(v any) any {
	w := v
	if items, ok := v.([]any); ok && len(items) == 1 {
		w = items[0]
	}
	x, ok := w.(float64)
	if !ok {
		return v
	}
	return py_float_text(float64(x))
}

func main() {
    var x any = float64(2)
    var y any = rCall("arithmetic", "__binary_+", []any{rCall("arithmetic", "__binary_*", []any{x, float64(3)}), float64(0)})
    rCall("runtime", "print", []any{uastJoinedDigits(y)});
    var d any = 3.0
    rCall("runtime", "print", []any{uastJoinedFloat(d)});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_/", []any{x, float64(2)}))});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_/", []any{x, float64(3)}))});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_*", []any{d, 1e16}))});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_/", []any{1e-7, float64(2)}))});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_*", []any{rCall("arithmetic", "__binary_*", []any{float64(-1), d}), 0.0}))});
    var big any = rCall("arithmetic", "__binary_*", []any{1e308, float64(10)})
    rCall("runtime", "print", []any{uastJoinedFloat(big)});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_-", []any{big, big}))});
    rCall("runtime", "print", []any{uastJoinedFloat(rCall("arithmetic", "__binary_/", []any{d, float64(8)}))});
    rCall("runtime", "print", []any{uastJoinedDigits(rCall("arithmetic", "__binary_+", []any{rCall("arithmetic", "__binary_*", []any{y, float64(1000000)}), float64(0)}))});
}
