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

func uastFloatStyled(v float64, java bool) string {
	if math.IsNaN(v) {
		return "NaN"
	}
	if math.IsInf(v, 0) {
		word := "inf"
		if java {
			word = "Infinity"
		}
		if v < 0 {
			return "-" + word
		}
		return word
	}
	sign := ""
	if math.Signbit(v) {
		sign = "-"
	}
	digits, exp := "0", 0
	if v != 0 {
		t := strconv.FormatFloat(math.Abs(v), 'e', -1, 64)
		at := strings.IndexByte(t, 'e')
		digits = strings.Replace(t[:at], ".", "", 1)
		exp, _ = strconv.Atoi(t[at+1:])
	}
	n := len(digits)
	if java && (exp < -3 || exp >= 7) {
		rest := "0"
		if n > 1 {
			rest = digits[1:]
		}
		return sign + digits[:1] + "." + rest + "E" + strconv.Itoa(exp)
	}
	if exp < 0 {
		return sign + "0." + strings.Repeat("0", -exp-1) + digits
	}
	if n <= exp+1 {
		s := sign + digits + strings.Repeat("0", exp+1-n)
		if java {
			s += ".0"
		}
		return s
	}
	return sign + digits[:exp+1] + "." + digits[exp+1:]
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
	return uastFloatStyled(float64(x), true)
}

func main() {
    var n any = float64(7)
    var s any = rCall("character", "paste0", []any{"n=", uastJoinedDigits(n), " half=", uastJoinedFloat(rCall("arithmetic", "__binary_/", []any{n, 2.0}))})
    rCall("runtime", "print", []any{s});
    rCall("runtime", "print", []any{rCall("character", "paste0", []any{s, "!", s})});
    rCall("runtime", "print", []any{rCall("character", "paste0", []any{"big=", uastJoinedDigits(rCall("arithmetic", "__binary_+", []any{rCall("arithmetic", "__binary_*", []any{n, float64(1000000)}), float64(0)})), " d=", uastJoinedFloat(rCall("arithmetic", "__binary_-", []any{n, 4.0})), " e=", uastJoinedFloat(rCall("arithmetic", "__binary_*", []any{n, 1.0E7}))})});
}
