// Exact fixed-width integers for generated Go code; the text after the marker below is appended to the Go prelude.
package backend

import (
	"fmt"
	"math/big"
	"strconv"
)

// runtime:start

// exactInteger is an integer of 8, 16, 32 or 64 bits, signed or unsigned,
// that wraps modulo two to its width. Only the low bits bits of raw are set.
type exactInteger struct {
	raw    uint64
	bits   int
	signed bool
}

func exactIntegerMask(bits int) uint64 {
	if bits >= 64 {
		return ^uint64(0)
	}
	if bits <= 0 {
		return 0
	}
	return uint64(1)<<uint(bits) - 1
}

func exactIntegerWidth(bits int) bool {
	return bits == 8 || bits == 16 || bits == 32 || bits == 64
}

func (v exactInteger) normalized() exactInteger {
	v.raw &= exactIntegerMask(v.bits)
	return v
}

func (v exactInteger) signedValue() int64 {
	if v.bits >= 64 {
		return int64(v.raw)
	}
	if v.bits <= 0 {
		return 0
	}
	shift := uint(64 - v.bits)
	return int64(v.raw<<shift) >> shift
}

func (v exactInteger) String() string {
	if v.signed {
		return strconv.FormatInt(v.signedValue(), 10)
	}
	return strconv.FormatUint(v.raw, 10)
}

func parseExactIntegerValue(bits int, signed bool, text string) (exactInteger, error) {
	value := exactInteger{bits: bits, signed: signed}
	if !exactIntegerWidth(bits) {
		return value, fmt.Errorf("invalid fixed-width integer type")
	}
	if signed {
		n, err := strconv.ParseInt(text, 10, bits)
		if err != nil {
			return value, fmt.Errorf("invalid %s literal %q", fmt.Sprintf("integer(%d,%t)", bits, signed), text)
		}
		value.raw = uint64(n)
	} else {
		n, err := strconv.ParseUint(text, 10, bits)
		if err != nil {
			return value, fmt.Errorf("invalid %s literal %q", fmt.Sprintf("integer(%d,%t)", bits, signed), text)
		}
		value.raw = n
	}
	value = value.normalized()
	if value.String() != text {
		return value, fmt.Errorf("integer literal must use canonical decimal text")
	}
	return value, nil
}

// exactIntegerLow64 gives the low 64 bits of n in two's complement.
func exactIntegerLow64(n *big.Int) uint64 {
	magnitude := new(big.Int).Abs(n)
	low := magnitude.And(magnitude, new(big.Int).SetUint64(^uint64(0))).Uint64()
	if n.Sign() < 0 {
		return -low
	}
	return low
}

func runtimeIntegerScalar(value any) (*big.Int, bool) {
	switch v := value.(type) {
	case int:
		return big.NewInt(int64(v)), true
	case int8:
		return big.NewInt(int64(v)), true
	case int16:
		return big.NewInt(int64(v)), true
	case int32:
		return big.NewInt(int64(v)), true
	case int64:
		return big.NewInt(v), true
	case uint:
		return new(big.Int).SetUint64(uint64(v)), true
	case uint8:
		return new(big.Int).SetUint64(uint64(v)), true
	case uint16:
		return new(big.Int).SetUint64(uint64(v)), true
	case uint32:
		return new(big.Int).SetUint64(uint64(v)), true
	case uint64:
		return new(big.Int).SetUint64(v), true
	case float64:
		return exactIntegerFromFloat(v)
	case float32:
		return exactIntegerFromFloat(float64(v))
	}
	return nil, false
}

func exactIntegerFromFloat(f float64) (*big.Int, bool) {
	if f != f {
		return nil, false
	}
	x := new(big.Float).SetFloat64(f)
	if x.IsInf() || !x.IsInt() {
		return nil, false
	}
	n, _ := x.Int(nil)
	return n, true
}

var exactIntegerArity = map[string]int{
	"integer.literal": 0, "integer.value": 1, "integer.convert": 1, "integer.format": 1,
	"integer.negate": 1, "integer.complement": 1, "integer.add": 2, "integer.subtract": 2,
	"integer.multiply": 2, "integer.divide": 2, "integer.remainder": 2, "integer.and": 2,
	"integer.or": 2, "integer.xor": 2, "integer.and_not": 2, "integer.shift_left": 2,
	"integer.shift_right": 2, "integer.equal": 2, "integer.not_equal": 2, "integer.less": 2,
	"integer.less_equal": 2, "integer.greater": 2, "integer.greater_equal": 2,
}

func exactIntegerOperation(name string, bits int, signed bool, text string, values []any) (any, error) {
	if name == "integer.literal" {
		return parseExactIntegerValue(bits, signed, text)
	}
	if !exactIntegerWidth(bits) {
		return nil, fmt.Errorf("invalid fixed-width integer type")
	}
	intake := name == "integer.value" || name == "integer.convert"
	operands := make([]exactInteger, 0, len(values))
	for i, value := range values {
		operand, exact := value.(exactInteger)
		if exact {
			operand = operand.normalized()
		} else {
			var scalar *big.Int
			taken := false
			if intake {
				scalar, taken = runtimeIntegerScalar(value)
			}
			if !taken {
				return nil, fmt.Errorf("%s operand %d is not an exact integer (runtime type %T)", name, i, value)
			}
			operand = exactInteger{raw: exactIntegerLow64(scalar), bits: bits, signed: signed}.normalized()
		}
		// A shift count may be of any integer type: its bits are read without sign.
		shiftCount := (name == "integer.shift_left" || name == "integer.shift_right") && i == 1
		if !shiftCount && name != "integer.convert" && (operand.bits != bits || operand.signed != signed) {
			return nil, fmt.Errorf("%s operand type mismatch", name)
		}
		operands = append(operands, operand)
	}
	arity, known := exactIntegerArity[name]
	if !known {
		return nil, fmt.Errorf("unimplemented operation %s", name)
	}
	if len(operands) < arity {
		return nil, fmt.Errorf("%s expects %d operands, got %d", name, arity, len(operands))
	}
	result := func(raw uint64) exactInteger {
		return exactInteger{raw: raw, bits: bits, signed: signed}.normalized()
	}
	a := operands[0]
	switch name {
	case "integer.convert":
		if a.signed {
			return result(uint64(a.signedValue())), nil
		}
		return result(a.raw), nil
	case "integer.value":
		return a, nil
	case "integer.format":
		return a.String(), nil
	case "integer.negate":
		return result(-a.raw), nil
	case "integer.complement":
		return result(^a.raw), nil
	}
	b := operands[1]
	switch name {
	case "integer.shift_left", "integer.shift_right":
		count := b.raw
		right := name == "integer.shift_right"
		if count >= uint64(bits) {
			if right && a.signed && a.signedValue() < 0 {
				return result(^uint64(0)), nil
			}
			return result(0), nil
		}
		if !right {
			return result(a.raw << count), nil
		}
		if a.signed {
			return result(uint64(a.signedValue() >> count)), nil
		}
		return result(a.raw >> count), nil
	case "integer.divide", "integer.remainder":
		if b.raw == 0 {
			return nil, fmt.Errorf("%s by zero", name)
		}
		if signed {
			x, y := big.NewInt(a.signedValue()), big.NewInt(b.signedValue())
			if name == "integer.divide" {
				return result(exactIntegerLow64(new(big.Int).Quo(x, y))), nil
			}
			return result(exactIntegerLow64(new(big.Int).Rem(x, y))), nil
		}
		if name == "integer.divide" {
			return result(a.raw / b.raw), nil
		}
		return result(a.raw % b.raw), nil
	case "integer.add":
		return result(a.raw + b.raw), nil
	case "integer.subtract":
		return result(a.raw - b.raw), nil
	case "integer.multiply":
		return result(a.raw * b.raw), nil
	case "integer.and":
		return result(a.raw & b.raw), nil
	case "integer.or":
		return result(a.raw | b.raw), nil
	case "integer.xor":
		return result(a.raw ^ b.raw), nil
	case "integer.and_not":
		return result(a.raw &^ b.raw), nil
	}
	var less bool
	if signed {
		less = a.signedValue() < b.signedValue()
	} else {
		less = a.raw < b.raw
	}
	equal := a.raw == b.raw
	switch name {
	case "integer.equal":
		return equal, nil
	case "integer.not_equal":
		return !equal, nil
	case "integer.less":
		return less, nil
	case "integer.less_equal":
		return less || equal, nil
	case "integer.greater":
		return !less && !equal, nil
	case "integer.greater_equal":
		return !less, nil
	}
	return nil, fmt.Errorf("unimplemented operation %s", name)
}
