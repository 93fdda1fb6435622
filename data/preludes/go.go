package main

import (
	"fmt"
	"math"
	"math/big"
	"math/rand"
	"os"
	"path/filepath"
	"sort"
	"strconv"
	"strings"
	"time"
)

var rRandom = rand.New(rand.NewSource(1))

func rNum(v any) float64 {
	switch x := v.(type) {
	case float64:
		return x
	case int:
		return float64(x)
	case int64:
		return float64(x)
	case exactInteger:
		if x.signed {
			return float64(x.signedValue())
		}
		return float64(x.raw)
	case bool:
		if x {
			return 1
		}
		return 0
	case string:
		f, err := strconv.ParseFloat(strings.TrimSpace(x), 64)
		if err != nil {
			return 0
		}
		return f
	}
	return math.NaN()
}

func rTruth(v any) bool {
	switch x := v.(type) {
	case nil:
		return false
	case bool:
		return x
	case float64, int, int64:
		f := rNum(x)
		return f != 0 && !math.IsNaN(f)
	case string:
		return x != ""
	case []any:
		return len(x) > 0
	}
	return true
}

func rIter(v any) []any {
	if items, ok := v.([]any); ok {
		return items
	}
	return []any{v}
}

func rBind(a []any, i int, d any) any {
	if i >= 0 && i < len(a) {
		return a[i]
	}
	return d
}

func rText(v any) string {
	if v == nil {
		return ""
	}
	return fmt.Sprint(v)
}

// 7 when the program is an R program: print and cat write a number as R
// does, with at most seven significant digits (the fewest that show it to
// seven), in fixed notation unless the scientific one is narrower.
var rPrintDigits = 0

func rDigitsText(x float64) string {
	if math.IsNaN(x) {
		return "NaN"
	}
	if math.IsInf(x, 0) {
		if x > 0 {
			return "Inf"
		}
		return "-Inf"
	}
	if x == 0 {
		return "0"
	}
	sci := strconv.FormatFloat(math.Abs(x), 'e', 6, 64)
	nsig := 7
	for nsig > 1 && sci[nsig] == '0' {
		nsig--
	}
	e, _ := strconv.Atoi(sci[9:])
	rgt := nsig - e - 1
	if rgt < 0 {
		rgt = 0
	}
	left, point, width := 1, 0, 4
	if e >= 0 {
		left = e + 1
	}
	if rgt > 0 {
		point = rgt + 1
	}
	if e >= 100 || e <= -100 {
		width = 5
	}
	if nsig > 1 {
		width += nsig + 1
	} else {
		width++
	}
	if left+point <= width {
		return strconv.FormatFloat(x, 'f', rgt, 64)
	}
	return strconv.FormatFloat(x, 'e', nsig-1, 64)
}

// R prints a vector of numbers with one layout for all its elements: the
// fewest decimals (or significant digits, in scientific notation) that show
// each element to seven significant digits, the scientific notation when
// the fixed one would be wider, every element right-aligned to one width,
// lines of at most 80 columns, each headed by its first element's index.
func rVectorText(v []float64) string {
	neg, finite, nan, inf, negInf := false, false, false, false, false
	rgt, mxsl, mxl, mxns, mxe, mne := 0, 1, -999, 1, -999, 999
	for _, x := range v {
		switch {
		case math.IsNaN(x):
			nan = true
			continue
		case math.IsInf(x, 1):
			inf = true
			continue
		case math.IsInf(x, -1):
			negInf = true
			continue
		}
		finite = true
		a, n := math.Abs(x), 0
		if x < 0 {
			neg, n = true, 1
		}
		kp, nsig := 0, 1
		if a != 0 {
			sci := strconv.FormatFloat(a, 'e', 6, 64)
			digits := strings.TrimRight(strings.Replace(sci[:8], ".", "", 1), "0")
			if len(digits) > 0 {
				nsig = len(digits)
			}
			kp, _ = strconv.Atoi(sci[9:])
		}
		left := kp + 1
		sleft := n + left
		if left <= 0 {
			sleft = n + 1
		}
		rgt = rVectorMost(rgt, nsig-left)
		mxl, mxsl, mxns = rVectorMost(mxl, left), rVectorMost(mxsl, sleft), rVectorMost(mxns, nsig)
		mxe, mne = rVectorMost(mxe, kp), -rVectorMost(-mne, -kp)
	}
	w, d, sci := 0, 0, false
	if finite {
		signed := 0
		if neg {
			signed = 1
		}
		if mxl < 0 {
			mxsl = 1 + signed
		}
		fixed := mxsl + rgt
		if rgt > 0 {
			fixed++
		}
		d = mxns - 1
		w = signed + d + 5
		if d > 0 {
			w++
		}
		if mxe >= 100 || mne <= -99 {
			w++
		}
		sci = fixed > w
		if !sci {
			d, w = rgt, fixed
		}
	}
	if nan || inf {
		w = rVectorMost(w, 3)
	}
	if negInf {
		w = rVectorMost(w, 4)
	}
	label := len(strconv.Itoa(len(v))) + 2
	var out strings.Builder
	out.WriteString(fmt.Sprintf("%*s", label, "[1]"))
	width := label
	for i, x := range v {
		if i > 0 && width+w+1 > 80 {
			out.WriteString(fmt.Sprintf("\n%*s", label, "["+strconv.Itoa(i+1)+"]"))
			width = label
		}
		if x == 0 {
			x = 0
		}
		switch {
		case math.IsNaN(x) || math.IsInf(x, 0):
			out.WriteString(fmt.Sprintf(" %*s", w, rDigitsText(x)))
		case sci:
			out.WriteString(fmt.Sprintf(" %*.*e", w, d, x))
		default:
			out.WriteString(fmt.Sprintf(" %*.*f", w, d, x))
		}
		width += w + 1
	}
	return out.String()
}

func rVectorMost(a, b int) int {
	if a > b {
		return a
	}
	return b
}

// A value as print and cat write it: with R's digits on (an R program), a
// number (alone or in a vector) becomes its text, a truth value TRUE or
// FALSE.
func rPrinted(v any) any {
	if rPrintDigits != 7 {
		return v
	}
	switch x := v.(type) {
	case float64:
		return rDigitsText(x)
	case bool:
		if x {
			return "TRUE"
		}
		return "FALSE"
	case []any:
		out := make([]any, len(x))
		for i, item := range x {
			switch y := item.(type) {
			case float64, bool:
				out[i] = rPrinted(y)
			default:
				out[i] = item
			}
		}
		return out
	}
	return v
}

func rFlatten(a []any) []any {
	out := []any{}
	for _, v := range a {
		out = append(out, rIter(v)...)
	}
	return out
}

func rCombine(a []any) any {
	out := []any{}
	text, numbers := false, false
	for _, v := range a {
		if v == nil {
			continue
		}
		for _, item := range rIter(v) {
			switch item.(type) {
			case string:
				text = true
			case float64, int, int64, exactInteger:
				numbers = true
			}
			out = append(out, item)
		}
	}
	for i, item := range out {
		switch x := item.(type) {
		case float64:
			if text {
				out[i] = strconv.FormatFloat(x, 'g', 15, 64)
			}
		case bool:
			if text {
				out[i] = map[bool]string{true: "TRUE", false: "FALSE"}[x]
			} else if numbers {
				out[i] = rNum(x)
			}
		case int, int64, exactInteger:
			if text {
				out[i] = fmt.Sprint(x)
			}
		}
	}
	return out
}

func rMap(v any, f func(any) any) any {
	if items, ok := v.([]any); ok {
		out := make([]any, len(items))
		for i, item := range items {
			out[i] = f(item)
		}
		return out
	}
	return f(v)
}

func rMath(v any, f func(float64) float64) any {
	return rMap(v, func(x any) any { return f(rNum(x)) })
}

func rScalarOp(op string, x, y any) any {
	a, b := rNum(x), rNum(y)
	switch op {
	case "+":
		return a + b
	case "-":
		return a - b
	case "*":
		return a * b
	case "/":
		return a / b
	case "^", "**":
		return math.Pow(a, b)
	case "%%":
		// R's remainder takes the sign of the divisor (-7 %% 2 is 1).
		if b == 0 || math.IsInf(a, 0) || math.IsNaN(a) || math.IsNaN(b) {
			return math.NaN()
		}
		return a - math.Floor(a/b)*b
	case "%/%":
		return math.Floor(a / b)
	case "==":
		return rText(x) == rText(y)
	case "!=":
		return rText(x) != rText(y)
	case "<":
		return a < b
	case "<=":
		return a <= b
	case ">":
		return a > b
	case ">=":
		return a >= b
	case "&", "&&":
		return rTruth(x) && rTruth(y)
	case "|", "||":
		return rTruth(x) || rTruth(y)
	}
	panic("op " + op)
}

func rRange(x, y float64) any {
	out := []any{}
	if math.IsNaN(x) || math.IsNaN(y) || math.IsInf(x, 0) || math.IsInf(y, 0) {
		return out
	}
	if x <= y {
		for v := x; v <= y; v++ {
			out = append(out, v)
		}
	} else {
		for v := x; v >= y; v-- {
			out = append(out, v)
		}
	}
	return out
}

func rBinary(op string, x, y any) any {
	if op == ":" {
		return rRange(rNum(rIter(x)[0]), rNum(rIter(y)[0]))
	}
	xs, xList := x.([]any)
	ys, yList := y.([]any)
	if !xList && !yList {
		return rScalarOp(op, x, y)
	}
	xs, ys = rIter(x), rIter(y)
	n := len(xs)
	if len(ys) > n {
		n = len(ys)
	}
	out := make([]any, n)
	if len(xs) == 0 || len(ys) == 0 {
		return []any{}
	}
	for i := 0; i < n; i++ {
		out[i] = rScalarOp(op, xs[i%len(xs)], ys[i%len(ys)])
	}
	return out
}

func rUnary(op string, x any) any {
	switch op {
	case "-":
		return rMap(x, func(v any) any { return -rNum(v) })
	case "!":
		return rMap(x, func(v any) any { return !rTruth(v) })
	}
	return x
}

func rNums(v any) []float64 {
	items := rIter(v)
	out := make([]float64, len(items))
	for i, item := range items {
		out[i] = rNum(item)
	}
	return out
}

func rReduce(name string, v any) any {
	xs := rNums(v)
	switch name {
	case "sum", "mean":
		total := 0.0
		for _, x := range xs {
			total += x
		}
		if name == "mean" {
			if len(xs) == 0 {
				return math.NaN()
			}
			return total / float64(len(xs))
		}
		return total
	case "prod":
		total := 1.0
		for _, x := range xs {
			total *= x
		}
		return total
	}
	if len(xs) == 0 {
		return math.NaN()
	}
	best := xs[0]
	for _, x := range xs[1:] {
		if (name == "min" && x < best) || (name == "max" && x > best) {
			best = x
		}
	}
	return best
}

func rSorted(v any) []any {
	items := append([]any{}, rIter(v)...)
	// A vector holding a text sorts as texts (R makes every element of such
	// a vector a text); one of numbers by their values.
	texts := false
	for _, item := range items {
		if _, ok := item.(string); ok {
			texts = true
		}
	}
	if texts {
		sort.SliceStable(items, func(i, j int) bool { return rText(items[i]) < rText(items[j]) })
		return items
	}
	sort.SliceStable(items, func(i, j int) bool { return rNum(items[i]) < rNum(items[j]) })
	return items
}

func rCount(a []any) int {
	if len(a) == 0 {
		return 0
	}
	n := rNum(a[0])
	if math.IsNaN(n) || n < 0 {
		return 0
	}
	return int(n)
}

func rDeviates(a []any, f func() float64) any {
	n := 1
	if len(a) > 0 {
		n = rCount(a)
	}
	if n == 1 {
		return f()
	}
	out := make([]any, n)
	for i := range out {
		out[i] = f()
	}
	return out
}

func rCumulative(name string, v any) any {
	xs := rNums(v)
	out := make([]any, len(xs))
	acc := 0.0
	for i, x := range xs {
		switch {
		case i == 0:
			acc = x
		case name == "cumprod":
			acc *= x
		case name == "cummin":
			acc = math.Min(acc, x)
		case name == "cummax":
			acc = math.Max(acc, x)
		default:
			acc += x
		}
		out[i] = acc
	}
	return out
}

func rRoundDigits(x, digits float64) float64 {
	d := math.Floor(digits + 0.5)
	if math.IsNaN(x) || math.IsInf(x, 0) || math.IsNaN(d) || d > 15 {
		return x
	}
	if d == 0 {
		return math.RoundToEven(x)
	}
	if d < -308 {
		return x * 0
	}
	var y, lo, hi float64
	if d > 0 {
		p := math.Pow(10, d)
		y = x * p
		if math.IsInf(y, 0) {
			return x
		}
		lo, hi = math.Floor(y)/p, math.Ceil(y)/p
	} else {
		p := math.Pow(10, -d)
		y = x / p
		lo, hi = math.Floor(y)*p, math.Ceil(y)*p
	}
	if x-lo < hi-x {
		return lo
	}
	if hi-x < x-lo {
		return hi
	}
	if math.Mod(math.Floor(y), 2) == 0 {
		return lo
	}
	return hi
}

func rSignif(x, digits float64) float64 {
	d := math.Floor(digits + 0.5)
	if math.IsNaN(d) {
		return x
	}
	if d < 1 {
		d = 1
	}
	if math.IsNaN(x) || math.IsInf(x, 0) || x == 0 || d > 15 {
		return x
	}
	s, ax := 1.0, math.Abs(x)
	if x < 0 {
		s = -1
	}
	e := d - 1 - math.Floor(math.Log10(ax))
	if e > 308 {
		return x
	}
	if e > 0 {
		p := math.Pow(10, e)
		return s * math.RoundToEven(ax*p) / p
	}
	p := math.Pow(10, -e)
	return s * math.RoundToEven(ax/p) * p
}

func rCospi(x float64) float64 {
	r := math.Mod(math.Abs(x), 2)
	switch {
	case math.IsNaN(r):
		return math.NaN()
	case r == 0.5 || r == 1.5:
		return 0
	case r == 1:
		return -1
	case r == 0:
		return 1
	}
	return math.Cos(math.Pi * r)
}

func rSinpi(x float64) float64 {
	r := math.Mod(x, 2)
	if r <= -1 {
		r += 2
	} else if r > 1 {
		r -= 2
	}
	switch {
	case math.IsNaN(r):
		return math.NaN()
	case r == 0 || r == 1:
		return 0
	case r == 0.5:
		return 1
	case r == -0.5:
		return -1
	}
	return math.Sin(math.Pi * r)
}

func rTanpi(x float64) float64 {
	r := math.Mod(x, 1)
	if r <= -0.5 {
		r++
	} else if r > 0.5 {
		r--
	}
	switch {
	case math.IsNaN(r) || r == 0.5:
		return math.NaN()
	case r == 0:
		return 0
	case r == 0.25:
		return 1
	case r == -0.25:
		return -1
	}
	return math.Tan(math.Pi * r)
}

func rSign(x float64) float64 {
	if x > 0 {
		return 1
	}
	if x < 0 {
		return -1
	}
	return x
}

func rLgamma(x float64) float64 {
	v, _ := math.Lgamma(x)
	return v
}

// digamma and trigamma: the recurrence lifts x to 10 or more, where the
// asymptotic series is accurate to the last digits; a negative x goes
// through the reflection formula.
func rDigamma(x float64) float64 {
	if math.IsNaN(x) {
		return x
	}
	if x <= 0 && x == math.Floor(x) {
		return math.NaN()
	}
	r := 0.0
	if x < 0 {
		r = -math.Pi / math.Tan(math.Pi*x)
		x = 1 - x
	}
	for ; x < 10; x++ {
		r -= 1 / x
	}
	f := 1 / (x * x)
	return r + math.Log(x) - 0.5/x -
		f*(1.0/12-f*(1.0/120-f*(1.0/252-f*(1.0/240-f*(1.0/132-f*(691.0/32760))))))
}

func rTrigamma(x float64) float64 {
	if math.IsNaN(x) {
		return x
	}
	if x <= 0 && x == math.Floor(x) {
		return math.Inf(1)
	}
	r, sign, a := 0.0, 1.0, 0.0
	if x < 0 {
		s := math.Sin(math.Pi * x)
		r = math.Pi * math.Pi / (s * s)
		sign = -1
		x = 1 - x
	}
	for ; x < 10; x++ {
		a += 1 / (x * x)
	}
	f := 1 / (x * x)
	a += 1/x + f/2 +
		f/x*(1.0/6-f*(1.0/30-f*(1.0/42-f*(1.0/30-f*(5.0/66-f*(691.0/2730))))))
	return r + sign*a
}

// The numeric functions of one argument; round, signif and log take an
// optional second (digits, digits, base).
var rMathUnary = map[string]func(float64) float64{
	"log10": math.Log10, "log2": math.Log2, "abs": math.Abs, "floor": math.Floor, "ceiling": math.Ceil,
	"sqrt": math.Sqrt, "sign": rSign, "trunc": math.Trunc, "exp": math.Exp, "expm1": math.Expm1,
	"log1p": math.Log1p, "cos": math.Cos, "sin": math.Sin, "tan": math.Tan, "acos": math.Acos,
	"asin": math.Asin, "atan": math.Atan, "cosh": math.Cosh, "sinh": math.Sinh, "tanh": math.Tanh,
	"acosh": math.Acosh, "asinh": math.Asinh, "atanh": math.Atanh, "lgamma": rLgamma, "gamma": math.Gamma,
	"digamma": rDigamma, "trigamma": rTrigamma, "cospi": rCospi, "sinpi": rSinpi, "tanpi": rTanpi,
}

func rMathCall(n string, a []any) (any, bool) {
	if len(a) == 0 {
		return nil, false
	}
	if f, ok := rMathUnary[n]; ok {
		return rMath(a[0], f), true
	}
	second := len(a) > 1
	var y float64
	if second {
		y = rNum(a[1])
	}
	switch n {
	case "round":
		return rMath(a[0], func(x float64) float64 { return rRoundDigits(x, y) }), true
	case "signif":
		if !second {
			y = 6
		}
		return rMath(a[0], func(x float64) float64 { return rSignif(x, y) }), true
	case "log":
		return rMath(a[0], func(x float64) float64 {
			switch {
			case !second:
				return math.Log(x)
			case y == 10:
				return math.Log10(x)
			case y == 2:
				return math.Log2(x)
			}
			return math.Log(x) / math.Log(y)
		}), true
	}
	return nil, false
}

// The number of characters R writes for a number: up to fifteen significant
// digits, in fixed notation unless the scientific one is shorter.
func rNumberChars(x float64) float64 {
	switch {
	case math.IsNaN(x):
		return 3
	case math.IsInf(x, 1):
		return 3
	case math.IsInf(x, -1):
		return 4
	case x == 0:
		return 1
	}
	text := strconv.FormatFloat(math.Abs(x), 'e', 14, 64)
	at := strings.IndexByte(text, 'e')
	exponent, _ := strconv.Atoi(text[at+1:])
	mantissa := strings.TrimRight(strings.Replace(text[:at], ".", "", 1), "0")
	digits := len(mantissa)
	negative := 0
	if x < 0 {
		negative = 1
	}
	whole := 1
	if exponent >= 0 {
		whole = exponent + 1
	}
	decimals := digits - exponent - 1
	fixed := negative + whole
	if decimals > 0 {
		fixed += decimals + 1
	}
	sci := negative + digits + 4
	if digits > 1 {
		sci++
	}
	if exponent >= 100 || exponent <= -100 {
		sci++
	}
	if fixed <= sci {
		return float64(fixed)
	}
	return float64(sci)
}

func rNchar(v any) any {
	switch x := v.(type) {
	case []any:
		return rMap(x, rNchar)
	case string:
		return float64(len([]rune(x)))
	case bool:
		if x {
			return 4.0
		}
		return 5.0
	case float64, int, int64:
		return rNumberChars(rNum(x))
	}
	return float64(len([]rune(rText(v))))
}

func rUnsupported(n string) any {
	panic("unsupported runtime operation: " + n)
}

func rKnown(n string, a []any) (any, bool) {
	var first any
	if len(a) > 0 {
		first = a[0]
	}
	if value, known := rMathCall(n, a); known {
		return value, true
	}
	switch n {
	case "c":
		return rCombine(a), true
	case "list", "expression":
		return append([]any{}, a...), true
	case "print", "show":
		if items, ok := first.([]any); ok && rPrintDigits == 7 && len(a) == 1 && len(items) > 0 {
			numbers := make([]float64, len(items))
			for i, item := range items {
				x, number := item.(float64)
				if !number {
					joined, _ := rKnown("paste", a)
					fmt.Println(joined)
					return first, true
				}
				numbers[i] = x
			}
			fmt.Println(rVectorText(numbers))
			return first, true
		}
		if len(a) > 0 {
			printed := make([]any, len(a))
			for i, v := range a {
				printed[i] = rPrinted(v)
			}
			fmt.Println(printed...)
		}
		return first, true
	case "cat":
		for i, v := range a {
			if i > 0 {
				fmt.Print(" ")
			}
			fmt.Print(rText(rPrinted(v)))
		}
		return nil, true
	case "length":
		if len(a) == 0 {
			return 0.0, true
		}
		return float64(len(rIter(first))), true
	case "sum", "prod", "mean", "min", "max":
		// sum, prod, min and max take every value of every argument; mean
		// reads its first argument only.
		if len(a) > 1 && n != "mean" {
			return rReduce(n, rFlatten(a)), true
		}
		return rReduce(n, first), true
	case "sort":
		return rSorted(first), true
	case "identity", "invisible", "force":
		return first, true
	case "range":
		all := rFlatten(a)
		return []any{rReduce("min", all), rReduce("max", all)}, true
	case "is.null":
		return first == nil, true
	case "is.na", "is.nan":
		return rMap(first, func(v any) any { f, ok := v.(float64); return ok && math.IsNaN(f) }), true
	case "is.finite":
		return rMap(first, func(v any) any {
			f := rNum(v)
			return !math.IsNaN(f) && !math.IsInf(f, 0)
		}), true
	case "as.double", "as.numeric", "as.real":
		return rMath(first, func(f float64) float64 { return f }), true
	case "as.integer":
		return rMath(first, math.Trunc), true
	case "as.logical":
		return rMap(first, func(v any) any { return rTruth(v) }), true
	case "as.character":
		return rMap(first, func(v any) any { return rText(v) }), true
	case "rev":
		items := rIter(first)
		out := make([]any, len(items))
		for i, item := range items {
			out[len(items)-1-i] = item
		}
		return out, true
	case "unique":
		out := []any{}
		seen := map[string]bool{}
		for _, item := range rIter(first) {
			if key := rText(item); !seen[key] {
				seen[key] = true
				out = append(out, item)
			}
		}
		return out, true
	case "which":
		out := []any{}
		for i, item := range rIter(first) {
			if rTruth(item) {
				out = append(out, float64(i+1))
			}
		}
		return out, true
	case "seq_len":
		out := []any{}
		for i := 1; i <= rCount(a); i++ {
			out = append(out, float64(i))
		}
		return out, true
	case "seq_along":
		out := []any{}
		if len(a) > 0 {
			for i := range rIter(first) {
				out = append(out, float64(i+1))
			}
		}
		return out, true
	case "rep":
		times := 1
		if len(a) > 1 {
			times = rCount(a[1:])
		}
		out := []any{}
		for i := 0; i < times; i++ {
			out = append(out, rIter(first)...)
		}
		return out, true
	case "paste", "paste0":
		sep := " "
		if n == "paste0" {
			sep = ""
		}
		parts := []string{}
		for _, item := range rFlatten(a) {
			// R joins a truth value as TRUE or FALSE.
			if b, ok := item.(bool); ok {
				item = map[bool]string{true: "TRUE", false: "FALSE"}[b]
			}
			parts = append(parts, rText(item))
		}
		return strings.Join(parts, sep), true
	case "nchar":
		if len(a) == 0 {
			return nil, false
		}
		return rNchar(first), true
	case "toupper":
		return rMap(first, func(v any) any { return strings.ToUpper(rText(v)) }), true
	case "tolower":
		return rMap(first, func(v any) any { return strings.ToLower(rText(v)) }), true
	case "any", "all":
		all := true
		some := false
		for _, item := range rFlatten(a) {
			truth := rTruth(item)
			all = all && truth
			some = some || truth
		}
		if n == "any" {
			return some, true
		}
		return all, true
	case "set.seed":
		rRandom = rand.New(rand.NewSource(int64(rNum(first))))
		return nil, true
	case "runif":
		return rDeviates(a, rRandom.Float64), true
	case "rnorm":
		return rDeviates(a, rRandom.NormFloat64), true
	case "getwd":
		dir, _ := os.Getwd()
		return dir, true
	case "setwd":
		dir, _ := os.Getwd()
		if err := os.Chdir(rText(first)); err != nil {
			panic(err.Error())
		}
		return dir, true
	case "file.exists":
		return rMap(first, func(v any) any { _, err := os.Stat(rText(v)); return err == nil }), true
	case "dir.create":
		return os.MkdirAll(rText(first), 0755) == nil, true
	case "basename":
		return rMap(first, func(v any) any { return filepath.Base(rText(v)) }), true
	case "dirname":
		return rMap(first, func(v any) any { return filepath.Dir(rText(v)) }), true
	case "Sys.getenv":
		return os.Getenv(rText(first)), true
	case "Sys.time":
		return float64(time.Now().UnixNano()) / 1e9, true
	case "Sys.Date":
		return math.Floor(float64(time.Now().Unix()) / 86400), true
	case "stop":
		panic(rText(first))
	case "warning":
		fmt.Fprintln(os.Stderr, "Warning:", rText(first))
		return nil, true
	}
	return nil, false
}

func rStoreKind(v any) string {
	switch v.(type) {
	case bool:
		return "truth"
	case float64, int, int64, exactInteger:
		return "number"
	case string:
		return "text"
	}
	return ""
}

// R's x[i] <- v: a new vector, x's elements with the one at i replaced (or
// added after the last); the other names bound to x keep theirs. A position
// past that, below 1 or not one number, a value of another kind than the
// elements (R would convert them all) or of several elements fails.
func rElementStore(a []any) any {
	out := []any{}
	if a[0] != nil {
		out = append(out, rIter(a[0])...)
	}
	at, value := a[1], a[2]
	if items, ok := at.([]any); ok && len(items) == 1 {
		at = items[0]
	}
	if items, ok := value.([]any); ok && len(items) == 1 {
		value = items[0]
	}
	kind := rStoreKind(value)
	p := math.NaN()
	if rStoreKind(at) == "number" {
		p = rNum(at)
	}
	if kind == "" || !(p >= 1 && p < float64(len(out))+2) {
		return rUnsupported("[<-")
	}
	for _, item := range out {
		if rStoreKind(item) != kind {
			return rUnsupported("[<-")
		}
	}
	if position := int(p); position > len(out) {
		out = append(out, value)
	} else {
		out[position-1] = value
	}
	return out
}

func rKernel(kernel, n string, a []any) any {
	var first any
	if len(a) > 0 {
		first = a[0]
	}
	switch kernel {
	case "combine", "matrix":
		return rFlatten(a)
	case "arithmetic", "numeric-binary", "relational", "logical":
		if len(a) >= 2 {
			return rBinary(n, a[0], a[1])
		}
		return first
	case "reduction":
		if len(a) == 0 {
			return 0.0
		}
		return rReduce("sum", first)
	case "logical-reduction":
		for _, item := range rIter(first) {
			if rTruth(item) {
				return true
			}
		}
		return false
	case "predicate", "numeric-predicate", "missingness":
		return rMap(first, func(any) any { return false })
	case "ordering":
		return rSorted(first)
	case "matching":
		out := []any{}
		if len(a) < 2 {
			return out
		}
		table := rIter(a[1])
		for _, item := range rIter(first) {
			position := math.NaN()
			for j, candidate := range table {
				if rText(candidate) == rText(item) {
					position = float64(j + 1)
					break
				}
			}
			out = append(out, position)
		}
		return out
	case "subset":
		if len(a) < 2 {
			return first
		}
		items := rIter(first)
		out := []any{}
		for _, p := range rIter(a[1]) {
			at := rNum(p)
			if at >= 1 && at <= float64(len(items)) {
				out = append(out, items[int(at)-1])
			}
		}
		if len(out) == 1 {
			return out[0]
		}
		return out
	case "replacement":
		if n == "[<-" && len(a) == 3 {
			return rElementStore(a)
		}
		if len(a) == 0 {
			return nil
		}
		if len(a) < 3 {
			return a[len(a)-1]
		}
		out := append([]any{}, rIter(first)...)
		values := rIter(a[2])
		for i, p := range rIter(a[1]) {
			at := rNum(p)
			if at >= 1 && at <= float64(len(out)) && len(values) > 0 {
				out[int(at)-1] = values[i%len(values)]
			}
		}
		return out
	case "cumulative":
		return rCumulative(n, first)
	case "bitwise":
		if len(a) != 2 {
			return rUnsupported(n)
		}
		x, y := int64(rNum(a[0])), int64(rNum(a[1]))
		switch n {
		case "bitwAnd":
			return float64(x & y)
		case "bitwOr":
			return float64(x | y)
		case "bitwXor":
			return float64(x ^ y)
		case "bitwShiftL":
			return float64(x << uint64(y))
		case "bitwShiftR":
			return float64(x >> uint64(y))
		}
		return rUnsupported(n)
	case "random":
		return rRandom.Float64()
	case "datetime":
		return float64(time.Now().Unix())
	case "logical-short-circuit":
		return rTruth(first)
	}
	return rUnsupported(n)
}

func rCall(kernel, n string, a []any) any {
	if strings.HasPrefix(n, "__binary_") {
		if len(a) < 2 {
			panic("op " + n[9:])
		}
		return rBinary(n[9:], a[0], a[1])
	}
	if strings.HasPrefix(n, "__unary_") {
		var first any
		if len(a) > 0 {
			first = a[0]
		}
		return rUnary(n[8:], first)
	}
	if value, known := rKnown(n, a); known {
		return value
	}
	return rKernel(kernel, n, a)
}

var _ = big.NewInt
