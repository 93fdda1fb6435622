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

proc uastPyFloat(v: float64): string =
  if v != v: return "nan"
  if v == Inf: return "inf"
  if v == NegInf: return "-inf"
  let t = goFloatText(v)
  let at = t.find('e')
  if at < 0:
    return (if t.find('.') < 0: t & ".0" else: t)
  let e = parseInt(t[at + 1 .. ^1])
  if e < 6 or e >= 16: return t
  let sign = (if t[0] == '-': "-" else: "")
  let digits = t[sign.len ..< at].replace(".", "")
  if digits.len <= e + 1: return sign & digits & '0'.repeat(e + 1 - digits.len) & ".0"
  return sign & digits[0 .. e] & "." & digits[e + 1 .. ^1]

var zdos78 = 2.0
var zdos79 = ((zdos78 * 3.0) + 0.0)
echo int(zdos79)
var zdos64 = 3.0
echo uastPyFloat(float64(zdos64))
echo uastPyFloat(float64((zdos78 / 2.0)))
echo uastPyFloat(float64((zdos78 / 3.0)))
echo uastPyFloat(float64((zdos64 * 1e16)))
echo uastPyFloat(float64((1e-7 / 2.0)))
echo uastPyFloat(float64(((-zdos64) * 0.0)))
var zdos626967 = (1e308 * 10.0)
echo uastPyFloat(float64(zdos626967))
echo uastPyFloat(float64((zdos626967 - zdos626967)))
echo uastPyFloat(float64((zdos64 / 8.0)))
echo int(((zdos79 * 1000000.0) + 0.0))
