import std/strutils
proc goFloatStrtod(text: cstring, stop: pointer): float64 {.importc: "strtod", header: "<stdlib.h>".}
proc goFloatFormat(buffer: cstring, size: csize_t, format: cstring): cint {.importc: "snprintf", header: "<stdio.h>", varargs.}
proc goFloatText(v: float64): string =
  if v != v: return "NaN"
  if v == Inf: return "+Inf"
  if v == NegInf: return "-Inf"
  if v == 0.0: return (if 1.0 / v < 0.0: "-0" else: "0")
  let a = abs(v)
  var digits = ""
  var exp = 0
  var buffer: array[48, char]
  for p in 1 .. 17:
    discard goFloatFormat(cast[cstring](addr buffer[0]), csize_t(buffer.len), "%.*e", cint(p - 1), a)
    let s = $cast[cstring](addr buffer[0])
    let at = s.find('e')
    var m: uint64 = 0
    for ch in s[0 ..< at]:
      if ch != '.': m = m * 10 + uint64(ord(ch) - ord('0'))
    var e = 0
    var negative = false
    for ch in s[at + 1 .. ^1]:
      if ch == '-': negative = true
      elif ch != '+': e = e * 10 + (ord(ch) - ord('0'))
    if negative: e = -e
    e -= p - 1
    for c in [m, m - 1, m + 1]:
      if c == 0: continue
      let candidate = $c & "e" & $e
      if goFloatStrtod(cstring(candidate), nil) == a:
        digits = $c
        exp = e + digits.len - 1
        while digits.len > 1 and digits[^1] == '0': digits.setLen(digits.len - 1)
        break
    if digits.len > 0: break
  let sign = (if v < 0.0: "-" else: "")
  let n = digits.len
  if exp < -4 or exp >= 6:
    let head = (if n > 1: digits[0 .. 0] & "." & digits[1 .. ^1] else: digits)
    let magnitude = abs(exp)
    return sign & head & "e" & (if exp < 0: "-" else: "+") & (if magnitude < 10: "0" else: "") & $magnitude
  if exp < 0: return sign & "0." & '0'.repeat(-exp - 1) & digits
  if n <= exp + 1: return sign & digits & '0'.repeat(exp + 1 - n)
  return sign & digits[0 .. exp] & "." & digits[exp + 1 .. ^1]

import std/strutils
proc uastFloatStyled(v: float64, java: bool): string =
  if v != v: return "NaN"
  if v == Inf or v == NegInf:
    let word = (if java: "Infinity" else: "inf")
    return (if v > 0.0: word else: "-" & word)
  let sign = (if cast[int64](v) < 0: "-" else: "")
  var digits = "0"
  var exp = 0
  if v != 0.0:
    let t = goFloatText(abs(v))
    let e = t.find('e')
    let mantissa = (if e < 0: t else: t[0 ..< e])
    let point = mantissa.find('.')
    let whole = (if point < 0: mantissa else: mantissa[0 ..< point])
    let written = whole & (if point < 0: "" else: mantissa[point + 1 .. ^1])
    var z = 0
    while z < written.len - 1 and written[z] == '0': inc z
    exp = (if e < 0: 0 else: parseInt(t[e + 1 .. ^1].replace("+", ""))) + whole.len - 1 - z
    digits = written[z .. ^1]
    while digits.len > 1 and digits[^1] == '0': digits.setLen(digits.len - 1)
  let n = digits.len
  if java and (exp < -3 or exp >= 7):
    return sign & digits[0 .. 0] & "." & (if n > 1: digits[1 .. ^1] else: "0") & "E" & $exp
  if exp < 0: return sign & "0." & '0'.repeat(-exp - 1) & digits
  if n <= exp + 1: return sign & digits & '0'.repeat(exp + 1 - n) & (if java: ".0" else: "")
  return sign & digits[0 .. exp] & "." & digits[exp + 1 .. ^1]

proc uastText(v: float): string =
  if abs(v) < 1e15 and v == float(int64(v)): $int64(v) else: $v
proc uastText(v: int): string = $v
proc uastText(v: string): string = v
proc uastText(v: bool): string = (if v: "TRUE" else: "FALSE")

var zdos6e = 7.0
var zdos73 = (uastText("n=") & uastText(int(zdos6e)) & uastText(" half=") & uastText(uastFloatStyled(float64((zdos6e / 2.0)), true)))
echo zdos73
echo (uastText(zdos73) & uastText("!") & uastText(zdos73))
echo (uastText("big=") & uastText(int(((zdos6e * 1000000.0) + 0.0))) & uastText(" d=") & uastText(uastFloatStyled(float64((zdos6e - 4.0)), true)) & uastText(" e=") & uastText(uastFloatStyled(float64((zdos6e * 1.0E7)), true)))
