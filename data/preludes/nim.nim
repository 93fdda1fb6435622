import math, strutils
from algorithm import nil

type
  RKind = enum
    rkNull, rkNum, rkBool, rkStr, rkVec, rkInt
  RValue = object
    case kind: RKind
    of rkNull: discard
    of rkNum: number: float64
    of rkBool: boolean: bool
    of rkStr: text: string
    of rkVec: values: seq[RValue]
    of rkInt:
      exactRaw: uint64
      exactBits: int
      exactSigned: bool

# Columns: numeric projection, scalar truth projection, iteration projection.
const rCapabilities: array[RKind, array[3, bool]] = [
  [false, true, true],
  [true, true, true],
  [true, true, true],
  [false, false, true],
  [false, false, true],
  [true, false, true]]

const rRangeBound = 1000000.0

proc rNull(): RValue = RValue(kind: rkNull)
proc rNum(x: float64): RValue = RValue(kind: rkNum, number: x)
proc rBool(b: bool): RValue = RValue(kind: rkBool, boolean: b)
proc rStr(s: string): RValue = RValue(kind: rkStr, text: s)
proc rVec(items: seq[RValue]): RValue = RValue(kind: rkVec, values: items)

proc rNumber(v: RValue): float64 =
  if not rCapabilities[v.kind][0]:
    raise newException(ValueError, "value has no scalar numeric projection")
  case v.kind
  of rkNum: result = v.number
  of rkBool: result = (if v.boolean: 1.0 else: 0.0)
  of rkInt:
    result = (if v.exactSigned and ((v.exactRaw shr (v.exactBits - 1)) and 1'u64) == 1'u64:
      float64(cast[int64](v.exactRaw or not ((if v.exactBits >= 64: not 0'u64 else: (1'u64 shl v.exactBits) - 1'u64))))
      else: float64(v.exactRaw))
  else: raise newException(ValueError, "invalid numeric projection")

proc rTruth(v: RValue): bool =
  if not rCapabilities[v.kind][1]:
    raise newException(ValueError, "value has no scalar truth projection")
  case v.kind
  of rkNull: result = false
  of rkBool: result = v.boolean
  of rkNum:
    if isNaN(v.number):
      raise newException(ValueError, "missing truth value")
    result = v.number != 0.0
  else: raise newException(ValueError, "invalid truth projection")

proc rIter(v: RValue): seq[RValue] =
  if not rCapabilities[v.kind][2]:
    raise newException(ValueError, "value is not iterable")
  case v.kind
  of rkNull: result = @[]
  of rkVec: result = v.values
  else: result = @[v]

proc rExactMask(bits: int): uint64 =
  if bits >= 64: not 0'u64 else: (1'u64 shl bits) - 1'u64

proc rExactMake(raw: uint64, bits: int, signed: bool): RValue =
  RValue(kind: rkInt, exactRaw: raw and rExactMask(bits), exactBits: bits, exactSigned: signed)

proc rExactValue(x: RValue): int64 =
  if x.exactSigned and ((x.exactRaw shr (x.exactBits - 1)) and 1'u64) == 1'u64:
    cast[int64](x.exactRaw or not rExactMask(x.exactBits))
  else:
    cast[int64](x.exactRaw)

proc rExactText(x: RValue): string =
  if x.exactSigned:
    let value = rExactValue(x)
    if value < 0: return "-" & $(0'u64 - cast[uint64](value))
  result = $x.exactRaw

proc rFormat(v: RValue): string =
  case v.kind
  of rkInt: result = rExactText(v)
  of rkNull: result = "NULL"
  of rkBool: result = (if v.boolean: "true" else: "false")
  of rkStr: result = v.text
  of rkNum:
    let x = v.number
    if isNaN(x): result = "NaN"
    elif x == Inf: result = "Inf"
    elif x == NegInf: result = "-Inf"
    elif x == floor(x) and abs(x) < 9e15: result = $int64(x)
    else: result = $x
  of rkVec:
    var parts: seq[string] = @[]
    for item in v.values: parts.add(rFormat(item))
    result = parts.join(" ")

# 7 when the program is an R program: print and cat write a number as R
# does, with at most seven significant digits (the fewest that show it to
# seven), in fixed notation unless the scientific one is narrower.
var rPrintDigits = 0

proc rDigitsText(x: float64): string =
  if isNaN(x): return "NaN"
  if x == Inf: return "Inf"
  if x == NegInf: return "-Inf"
  if x == 0.0: return "0"
  let sci = formatFloat(abs(x), ffScientific, 6)
  var nsig = 7
  while nsig > 1 and sci[nsig] == '0': dec nsig
  let e = parseInt(sci[9 .. ^1])
  let rgt = max(0, nsig - e - 1)
  let fixed = (if e >= 0: e + 1 else: 1) + (if rgt > 0: rgt + 1 else: 0)
  let width = (if nsig > 1: nsig + 1 else: 1) + (if e >= 100 or e <= -100: 5 else: 4)
  let sign = if x < 0: "-" else: ""
  if fixed <= width:
    # formatFloat with no decimals ends in a point.
    if rgt == 0: return sign & formatFloat(abs(x), ffDecimal, 0).strip(leading = false, chars = {'.'})
    return sign & formatFloat(abs(x), ffDecimal, rgt)
  result = sign & sci[0 .. 0] & (if nsig > 1: "." & sci[2 .. nsig] else: "") & "e" & sci[9 .. ^1]

# R prints a vector of numbers with one layout for all its elements: the
# fewest decimals (or significant digits, in scientific notation) that show
# each element to seven significant digits, the scientific notation when the
# fixed one would be wider, every element right-aligned to one width, lines
# of at most 80 columns, each headed by its first element's index.
proc rVectorText(v: seq[float64]): string =
  var neg, finite, nan, negInf, sci = false
  var rgt, w, d = 0
  var mxsl, mxns = 1
  var mxl, mxe = -999
  var mne = 999
  for x in v:
    if isNaN(x) or x == Inf:
      nan = true
      continue
    if x == NegInf:
      negInf = true
      continue
    finite = true
    if x < 0: neg = true
    var kp = 0
    var nsig = 1
    if x != 0.0:
      let s = formatFloat(abs(x), ffScientific, 6)
      nsig = 7
      while nsig > 1 and s[nsig] == '0': dec nsig
      kp = parseInt(s[9 .. ^1])
    let left = kp + 1
    rgt = max(rgt, nsig - left)
    mxl = max(mxl, left)
    mxsl = max(mxsl, (if x < 0: 1 else: 0) + (if left <= 0: 1 else: left))
    mxns = max(mxns, nsig)
    mxe = max(mxe, kp)
    mne = min(mne, kp)
  if finite:
    if mxl < 0: mxsl = 1 + (if neg: 1 else: 0)
    let fixed = mxsl + rgt + (if rgt != 0: 1 else: 0)
    d = mxns - 1
    w = (if neg: 1 else: 0) + (if d > 0: 1 else: 0) + d + 4 + (if mxe >= 100 or mne <= -99: 2 else: 1)
    sci = fixed > w
    if not sci:
      d = rgt
      w = fixed
  if nan: w = max(w, 3)
  if negInf: w = max(w, 4)
  let label = len($v.len) + 2
  result = align("[1]", label)
  var width = label
  for i, item in v:
    if i > 0 and width + w + 1 > 80:
      result.add("\n" & align("[" & $(i + 1) & "]", label))
      width = label
    let x = (if item == 0.0: 0.0 else: item)
    var t: string
    if isNaN(x) or x == Inf or x == NegInf: t = rDigitsText(x)
    else:
      # formatFloat with no decimals writes a point all the same.
      t = formatFloat(x, (if sci: ffScientific else: ffDecimal), d)
      if d == 0: t = t.replace(".", "")
    result.add(" " & align(t, w))
    width += w + 1

# A value as print and cat write it: with R's digits on (an R program), a
# number (alone or in a vector) as R writes it, a truth value as TRUE or
# FALSE.
proc rPrinted(v: RValue): string =
  if rPrintDigits != 7: return rFormat(v)
  case v.kind
  of rkNum: result = rDigitsText(v.number)
  of rkBool: result = (if v.boolean: "TRUE" else: "FALSE")
  of rkVec:
    var parts: seq[string] = @[]
    for item in v.values:
      parts.add(if item.kind == rkNum: rDigitsText(item.number)
                elif item.kind == rkBool: (if item.boolean: "TRUE" else: "FALSE")
                else: rFormat(item))
    result = parts.join(" ")
  else: result = rFormat(v)

proc rCombine(args: seq[RValue]): RValue =
  var items: seq[RValue] = @[]
  var text, numbers = false
  for arg in args:
    for item in rIter(arg):
      if item.kind == rkStr: text = true
      if item.kind == rkNum or item.kind == rkInt: numbers = true
      items.add(item)
  for i in 0 ..< items.len:
    let item = items[i]
    if text and item.kind == rkBool: items[i] = rStr(if item.boolean: "TRUE" else: "FALSE")
    elif text and (item.kind == rkNum or item.kind == rkInt): items[i] = rStr(rFormat(item))
    elif numbers and item.kind == rkBool: items[i] = rNum(if item.boolean: 1.0 else: 0.0)
  result = rVec(items)

proc rEqual(x, y: RValue): bool =
  if rCapabilities[x.kind][0] and rCapabilities[y.kind][0]:
    return rNumber(x) == rNumber(y)
  if x.kind != y.kind: return false
  case x.kind
  of rkNull: result = true
  of rkStr: result = x.text == y.text
  of rkVec:
    if x.values.len != y.values.len: return false
    for i in 0 ..< x.values.len:
      if not rEqual(x.values[i], y.values[i]): return false
    result = true
  else: result = rFormat(x) == rFormat(y)

proc rUnsupported(name: string): ref ValueError =
  newException(ValueError, "unsupported runtime operation: " & name)

proc rRange(x, y: float64): RValue =
  let distance = abs(y - x)
  if isNaN(distance) or distance == Inf or distance > rRangeBound:
    raise newException(ValueError, "range exceeds supported allocation bound")
  let count = int(trunc(distance)) + 1
  let step = (if x > y: -1.0 else: 1.0)
  var items = newSeq[RValue](count)
  for i in 0 ..< count: items[i] = rNum(x + step * float64(i))
  result = rVec(items)

proc rBinary(name, op: string, a, b: RValue): RValue =
  case op
  of "+": result = rNum(rNumber(a) + rNumber(b))
  of "-": result = rNum(rNumber(a) - rNumber(b))
  of "*": result = rNum(rNumber(a) * rNumber(b))
  of "/": result = rNum(rNumber(a) / rNumber(b))
  of "^", "**": result = rNum(pow(rNumber(a), rNumber(b)))
  of "%%":
    let x = rNumber(a)
    let y = rNumber(b)
    result = rNum(x - floor(x / y) * y)
  of "%/%": result = rNum(floor(rNumber(a) / rNumber(b)))
  of ":": result = rRange(rNumber(a), rNumber(b))
  of "==": result = rBool(rEqual(a, b))
  of "!=": result = rBool(not rEqual(a, b))
  of "<": result = rBool(rNumber(a) < rNumber(b))
  of "<=": result = rBool(rNumber(a) <= rNumber(b))
  of ">": result = rBool(rNumber(a) > rNumber(b))
  of ">=": result = rBool(rNumber(a) >= rNumber(b))
  of "&", "&&": result = rBool(rTruth(a) and rTruth(b))
  of "|", "||": result = rBool(rTruth(a) or rTruth(b))
  else: raise rUnsupported(name)

proc rReduce(name: string, v: RValue): RValue =
  var xs: seq[float64] = @[]
  for item in rIter(v): xs.add(rNumber(item))
  if xs.len == 0:
    return rNum(if name == "sum": 0.0 elif name == "prod": 1.0 else: NaN)
  var acc = xs[0]
  for i in 1 ..< xs.len:
    case name
    of "sum", "mean": acc = acc + xs[i]
    of "prod": acc = acc * xs[i]
    of "min": acc = min(acc, xs[i])
    else: acc = max(acc, xs[i])
  if name == "mean": acc = acc / float64(xs.len)
  result = rNum(acc)

proc rCExpm1(x: cdouble): cdouble {.importc: "expm1", header: "<math.h>".}
proc rCLog1p(x: cdouble): cdouble {.importc: "log1p", header: "<math.h>".}
proc rCRint(x: cdouble): cdouble {.importc: "nearbyint", header: "<math.h>".}

proc rRoundDigits(x, digits: float64): float64 =
  let d = floor(digits + 0.5)
  if isNaN(x) or x == Inf or x == NegInf or isNaN(d) or d > 15.0: return x
  if d == 0.0: return rCRint(x)
  if d < -308.0: return x * 0.0
  var y, lo, hi: float64
  if d > 0.0:
    let p = pow(10.0, d)
    y = x * p
    if y == Inf or y == NegInf: return x
    lo = floor(y) / p
    hi = ceil(y) / p
  else:
    let p = pow(10.0, -d)
    y = x / p
    lo = floor(y) * p
    hi = ceil(y) * p
  if x - lo < hi - x: return lo
  if hi - x < x - lo: return hi
  result = (if floor(y) mod 2.0 == 0.0: lo else: hi)

proc rSignif(x, digits: float64): float64 =
  var d = floor(digits + 0.5)
  if isNaN(d): return x
  if d < 1.0: d = 1.0
  if isNaN(x) or x == Inf or x == NegInf or x == 0.0 or d > 15.0: return x
  let s = (if x < 0.0: -1.0 else: 1.0)
  let ax = abs(x)
  let e = d - 1.0 - floor(log10(ax))
  if e > 308.0: return x
  if e > 0.0:
    let p = pow(10.0, e)
    return s * rCRint(ax * p) / p
  let p = pow(10.0, -e)
  result = s * rCRint(ax / p) * p

proc rCospi(x: float64): float64 =
  let r = abs(x) mod 2.0
  if isNaN(r): return r
  if r == 0.5 or r == 1.5: return 0.0
  if r == 1.0: return -1.0
  if r == 0.0: return 1.0
  result = cos(PI * r)

proc rSinpi(x: float64): float64 =
  var r = x mod 2.0
  if isNaN(r): return r
  if r <= -1.0: r += 2.0
  elif r > 1.0: r -= 2.0
  if r == 0.0 or r == 1.0: return 0.0
  if r == 0.5: return 1.0
  if r == -0.5: return -1.0
  result = sin(PI * r)

proc rTanpi(x: float64): float64 =
  var r = x mod 1.0
  if isNaN(r): return r
  if r <= -0.5: r += 1.0
  elif r > 0.5: r -= 1.0
  if r == 0.0: return 0.0
  if r == 0.5: return NaN
  if r == 0.25: return 1.0
  if r == -0.25: return -1.0
  result = tan(PI * r)

# digamma and trigamma: the recurrence lifts x to 10 or more, where the
# asymptotic series is accurate to the last digits; a negative x goes
# through the reflection formula.
proc rDigamma(v: float64): float64 =
  var x = v
  if x != x: return x
  if x <= 0.0 and x == floor(x): return NaN
  var r = 0.0
  if x < 0.0:
    r = -PI / tan(PI * x)
    x = 1.0 - x
  while x < 10.0:
    r -= 1.0 / x
    x += 1.0
  let f = 1.0 / (x * x)
  result = r + ln(x) - 0.5 / x - f * (1.0 / 12.0 - f * (1.0 / 120.0 - f * (1.0 / 252.0 -
    f * (1.0 / 240.0 - f * (1.0 / 132.0 - f * (691.0 / 32760.0))))))

proc rTrigamma(v: float64): float64 =
  var x = v
  if x != x: return x
  if x <= 0.0 and x == floor(x): return Inf
  var r = 0.0
  var sign = 1.0
  var a = 0.0
  if x < 0.0:
    let s = sin(PI * x)
    r = PI * PI / (s * s)
    sign = -1.0
    x = 1.0 - x
  while x < 10.0:
    a += 1.0 / (x * x)
    x += 1.0
  let f = 1.0 / (x * x)
  a += 1.0 / x + f / 2.0 + f / x * (1.0 / 6.0 - f * (1.0 / 30.0 - f * (1.0 / 42.0 -
    f * (1.0 / 30.0 - f * (5.0 / 66.0 - f * (691.0 / 2730.0))))))
  result = r + sign * a

const rMathNames = ["round", "signif", "log", "log10", "log2", "abs", "floor", "ceiling", "sqrt", "sign",
  "trunc", "exp", "expm1", "log1p", "cos", "sin", "tan", "acos", "asin", "atan", "cosh", "sinh", "tanh",
  "acosh", "asinh", "atanh", "lgamma", "gamma", "digamma", "trigamma", "cospi", "sinpi", "tanpi"]

# The numeric functions of one argument; round, signif and log take an
# optional second (digits, digits, base).
proc rMath(name: string, x: float64, hasY: bool, y: float64): float64 =
  case name
  of "round": rRoundDigits(x, if hasY: y else: 0.0)
  of "signif": rSignif(x, if hasY: y else: 6.0)
  of "log":
    if not hasY: ln(x)
    elif y == 10.0: log10(x)
    elif y == 2.0: log2(x)
    else: ln(x) / ln(y)
  of "log10": log10(x)
  of "log2": log2(x)
  of "abs": abs(x)
  of "floor": floor(x)
  of "ceiling": ceil(x)
  of "sqrt": sqrt(x)
  of "sign": (if x > 0.0: 1.0 elif x < 0.0: -1.0 else: x)
  of "trunc": trunc(x)
  of "exp": exp(x)
  of "expm1": rCExpm1(x)
  of "log1p": rCLog1p(x)
  of "cos": cos(x)
  of "sin": sin(x)
  of "tan": tan(x)
  of "acos": arccos(x)
  of "asin": arcsin(x)
  of "atan": arctan(x)
  of "cosh": cosh(x)
  of "sinh": sinh(x)
  of "tanh": tanh(x)
  of "acosh": arccosh(x)
  of "asinh": arcsinh(x)
  of "atanh": arctanh(x)
  of "lgamma": lgamma(x)
  of "gamma": gamma(x)
  of "digamma": rDigamma(x)
  of "trigamma": rTrigamma(x)
  of "cospi": rCospi(x)
  of "sinpi": rSinpi(x)
  else: rTanpi(x)

# Element by element over a vector.
proc rMathApply(name: string, x: RValue, hasY: bool, y: float64): RValue =
  if x.kind == rkVec:
    var items: seq[RValue] = @[]
    for item in x.values: items.add(rMathApply(name, item, hasY, y))
    return rVec(items)
  result = rNum(rMath(name, rNumber(x), hasY, y))

# The number of characters R writes for a number: up to fifteen significant
# digits, in fixed notation unless the scientific one is shorter.
proc rNumberChars(x: float64): float64 =
  if isNaN(x): return 3.0
  if x == Inf: return 3.0
  if x == NegInf: return 4.0
  if x == 0.0: return 1.0
  let text = formatFloat(abs(x), ffScientific, 14)
  let at = text.find('e')
  let exponent = parseInt(text[at + 1 .. ^1].replace("+", ""))
  var mantissa = text[0 .. 0] & text[2 ..< at]
  while mantissa.len > 1 and mantissa[^1] == '0': mantissa.setLen(mantissa.len - 1)
  let digits = mantissa.len
  let negative = (if x < 0.0: 1 else: 0)
  let whole = (if exponent >= 0: exponent + 1 else: 1)
  let decimals = digits - exponent - 1
  let fixed = negative + whole + (if decimals > 0: decimals + 1 else: 0)
  let sci = negative + digits + (if digits > 1: 1 else: 0) + (if abs(exponent) >= 100: 5 else: 4)
  result = float64(min(fixed, sci))

# nchar: the characters (Unicode code points of UTF-8 text) of each element's text.
proc rNchar(x: RValue): RValue =
  case x.kind
  of rkVec:
    var items: seq[RValue] = @[]
    for item in x.values: items.add(rNchar(item))
    result = rVec(items)
  of rkStr:
    var count = 0
    for ch in x.text:
      if (ord(ch) and 0xC0) != 0x80: inc count
    result = rNum(float64(count))
  of rkNum: result = rNum(rNumberChars(x.number))
  of rkBool: result = rNum(if x.boolean: 4.0 else: 5.0)
  of rkInt: result = rNum(float64(rExactText(x).len))
  of rkNull: result = rVec(@[])

proc rCStrtod(s: cstring, e: ptr cstring): cdouble {.importc: "strtod", header: "<stdlib.h>".}

# A number as as.character writes it: up to fifteen significant digits (the
# fewest that show it to fifteen), in fixed notation unless the scientific
# one is narrower.
proc rNumberText15(x: float64): string =
  if isNaN(x): return "NaN"
  if x == Inf: return "Inf"
  if x == NegInf: return "-Inf"
  if x == 0.0: return "0"
  let sci = formatFloat(abs(x), ffScientific, 14)
  let at = sci.find('e')
  let e = parseInt(sci[at + 1 .. ^1].replace("+", ""))
  var nsig = 15
  while nsig > 1 and sci[nsig] == '0': dec nsig
  let rgt = max(0, nsig - e - 1)
  let fixed = (if e >= 0: e + 1 else: 1) + (if rgt > 0: rgt + 1 else: 0)
  let width = (if nsig > 1: nsig + 1 else: 1) + (if e >= 100 or e <= -100: 5 else: 4)
  let sign = if x < 0: "-" else: ""
  if fixed <= width:
    # formatFloat with no decimals ends in a point.
    if rgt == 0: return sign & formatFloat(abs(x), ffDecimal, 0).strip(leading = false, chars = {'.'})
    return sign & formatFloat(abs(x), ffDecimal, rgt)
  result = sign & sci[0 .. 0] & (if nsig > 1: "." & sci[2 .. nsig] else: "") & "e" & sci[at + 1 .. ^1]

# One value as as.character writes it.
proc rCharText(v: RValue): string =
  case v.kind
  of rkStr: result = v.text
  of rkBool: result = (if v.boolean: "TRUE" else: "FALSE")
  of rkNum: result = rNumberText15(v.number)
  of rkInt: result = rExactText(v)
  of rkNull: result = "NULL"
  of rkVec: result = "list"

const rBlanks = {' ', '\t', '\n', '\r', '\f', '\v'}

# A text as as.numeric reads it: blanks around a number strtod reads whole
# (a decimal or hexadecimal number, Inf, Infinity, NaN); anything else is
# NA, held as NaN.
proc rTextNumber(s: string): float64 =
  var rest = s.strip(chars = rBlanks)
  if rest.len == 0: return NaN
  var stop: cstring
  let start = cstring(rest)
  let x = rCStrtod(start, addr stop)
  if cast[int](stop) - cast[int](start) != rest.len: return NaN
  result = x

proc rNumberOf(v: RValue): float64 =
  case v.kind
  of rkStr: result = rTextNumber(v.text)
  of rkNull, rkVec: result = NaN
  else: result = rNumber(v)

# The other case of a code point: ASCII, Latin-1, Latin Extended-A, Greek
# and Cyrillic letters; any other code point is itself.
proc rCasePoint(c: int, upper: bool): int =
  if upper:
    if c in ord('a') .. ord('z') or (c in 0xE0 .. 0xFE and c != 0xF7) or (c in 0x3B1 .. 0x3C9 and c != 0x3C2) or
        c in 0x430 .. 0x44F: return c - 32
    if c == 0xFF: return 0x178
    if c in 0x450 .. 0x45F: return c - 80
  else:
    if c in ord('A') .. ord('Z') or (c in 0xC0 .. 0xDE and c != 0xD7) or (c in 0x391 .. 0x3A9 and c != 0x3A2) or
        c in 0x410 .. 0x42F: return c + 32
    if c == 0x178: return 0xFF
    if c in 0x400 .. 0x40F: return c + 80
  if c in 0x100 .. 0x137 or c in 0x14A .. 0x177:
    return (if upper: c and not 1 else: c or 1)
  if c in 0x139 .. 0x148 or c in 0x179 .. 0x17E:
    if upper: return (if c mod 2 == 0: c - 1 else: c)
    return (if c mod 2 == 1: c + 1 else: c)
  result = c

# toupper and tolower of UTF-8 text, one code point at a time (bytes of no
# code point are kept; every mapped code point keeps its encoded length).
proc rCaseText(s: string, upper: bool): string =
  result = ""
  var i = 0
  while i < s.len:
    let b = ord(s[i])
    if b < 0x80:
      result.add(chr(rCasePoint(b, upper)))
      inc i
    elif (b and 0xE0) == 0xC0 and i + 1 < s.len and (ord(s[i + 1]) and 0xC0) == 0x80:
      let c = rCasePoint(((b and 0x1F) shl 6) or (ord(s[i + 1]) and 0x3F), upper)
      result.add(chr(0xC0 or (c shr 6)))
      result.add(chr(0x80 or (c and 0x3F)))
      i += 2
    else:
      result.add(s[i])
      inc i

# as.character, as.numeric, as.integer, toupper and tolower of one value.
proc rConvertOne(name: string, x: RValue): RValue =
  case name
  of "as.character": result = rStr(rCharText(x))
  of "toupper": result = rStr(rCaseText(rCharText(x), true))
  of "tolower": result = rStr(rCaseText(rCharText(x), false))
  of "as.integer": result = rNum(trunc(rNumberOf(x)))
  else: result = rNum(rNumberOf(x))

# Element by element over a vector; of null, an empty vector.
proc rConvert(name: string, x: RValue): RValue =
  case x.kind
  of rkNull: result = rVec(@[])
  of rkVec:
    var items: seq[RValue] = @[]
    for item in x.values: items.add(if item.kind == rkVec: rStr(rCharText(item)) else: rConvertOne(name, item))
    result = rVec(items)
  else: result = rConvertOne(name, x)

# sort: numbers (truth values as 0 and 1) by value; when any element is a
# text, every element's text by its bytes (code points). NaN is dropped as
# R drops NA. A true second argument (R's decreasing, passed by position)
# sorts from the largest. Equal elements keep their order; a single value
# is itself.
proc rSort(args: seq[RValue]): RValue =
  let x = args[0]
  if x.kind == rkNull: return rVec(@[])
  let all = rIter(x)
  var texts = false
  for item in all:
    if item.kind == rkStr: texts = true
  var items: seq[RValue] = @[]
  for item in all:
    if item.kind == rkNull: continue
    if texts: items.add(rStr(rCharText(item)))
    elif not isNaN(rNumberOf(item)): items.add(item)
  let second = (if args.len > 1: args[1] else: rNull())
  let decreasing = (second.kind == rkBool and second.boolean) or
    (second.kind == rkNum and second.number != 0.0 and not isNaN(second.number))
  let sign = (if decreasing: -1 else: 1)
  algorithm.sort(items, proc (p, q: RValue): int =
    if texts: sign * cmp(p.text, q.text) else: sign * cmp(rNumberOf(p), rNumberOf(q)))
  if x.kind != rkVec and items.len == 1: return items[0]
  result = rVec(items)

# rev: the elements last first; a single value is itself; of null, an
# empty vector.
proc rRev(x: RValue): RValue =
  case x.kind
  of rkNull: result = rVec(@[])
  of rkVec:
    var items: seq[RValue] = @[]
    for i in countdown(x.values.len - 1, 0): items.add(x.values[i])
    result = rVec(items)
  else: result = x

# paste and paste0: every element of every argument as as.character writes
# it, joined by one blank or nothing; a null or empty argument is one empty
# text, as R takes a zero-length argument.
proc rPaste(args: seq[RValue], sep: string): RValue =
  var parts: seq[string] = @[]
  for x in args:
    if x.kind == rkNull or (x.kind == rkVec and x.values.len == 0): parts.add("")
    elif x.kind == rkVec:
      for item in x.values: parts.add(rCharText(item))
    else: parts.add(rCharText(x))
  result = rStr(parts.join(sep))


proc rStoreKind(v: RValue): int =
  case v.kind
  of rkNum, rkInt: 1
  of rkBool: 2
  of rkStr: 3
  else: 0

proc rStoreSingle(v: RValue): RValue =
  if v.kind == rkVec and v.values.len == 1: v.values[0] else: v

# R's x[i] <- v: a new vector, x's elements with the one at i replaced (or
# added after the last); the other names bound to x keep theirs. A position
# past that, below 1 or not one number, a value of another kind than the
# elements (R would convert them all) or of several elements fails.
proc rElementStore(args: seq[RValue]): RValue =
  var items = rIter(args[0])
  let at = rStoreSingle(args[1])
  let value = rStoreSingle(args[2])
  let kind = rStoreKind(value)
  let p = (if rStoreKind(at) == 1: rNumber(at) else: NaN)
  if kind == 0 or not (p >= 1.0 and p < float64(items.len) + 2.0):
    raise rUnsupported("[<-")
  for item in items:
    if rStoreKind(item) != kind: raise rUnsupported("[<-")
  let position = int(p)
  if position > items.len: items.add(value) else: items[position - 1] = value
  result = rVec(items)

proc rCall(kernel, name: string, args: seq[RValue]): RValue {.discardable.} =
  if name.startsWith("__binary_") and args.len == 2:
    return rBinary(name, name[9 .. ^1], args[0], args[1])
  case name
  of "c":
    return rCombine(args)
  of "list":
    return rVec(args)
  of "print":
    let value = (if args.len > 0: args[0] else: rNull())
    if rPrintDigits == 7 and args.len == 1 and value.kind == rkVec and value.values.len > 0:
      var numbers: seq[float64] = @[]
      for item in value.values:
        if item.kind == rkNum: numbers.add(item.number)
      echo (if numbers.len == value.values.len: rVectorText(numbers) else: rPaste(args, " ").text)
      return value
    var line = rPrinted(value)
    for i in 1 ..< args.len:
      line.add(' ')
      line.add(rPrinted(args[i]))
    echo line
    return value
  of "cat":
    var text = ""
    for i in 0 ..< args.len:
      if i > 0: text.add(' ')
      text.add(rPrinted(args[i]))
    stdout.write text
    return rNull()
  of "length":
    if args.len == 1: return rNum(float64(rIter(args[0]).len))
  of "sum", "prod", "mean", "min", "max":
    # sum, prod, min and max take every value of every argument; mean reads
    # its first argument only.
    if args.len == 1: return rReduce(name, args[0])
    if args.len > 1 and name != "mean": return rReduce(name, rCombine(args))
  of "[", "[[":
    if args.len == 2:
      let at = rNumber(args[1])
      if args[0].kind != rkVec or isNaN(at) or at < 1.0 or at > float64(args[0].values.len):
        raise newException(ValueError, "unsupported or out-of-bounds index")
      return args[0].values[int(at) - 1]
  of "nchar":
    if args.len == 1: return rNchar(args[0])
  of "identity", "invisible", "force":
    if args.len == 1: return args[0]
  of "is.null":
    if args.len == 1: return rBool(args[0].kind == rkNull)
  of "as.character", "as.numeric", "as.double", "as.integer", "toupper", "tolower":
    if args.len >= 1: return rConvert(name, args[0])
  of "sort":
    if args.len >= 1: return rSort(args)
  of "rev":
    if args.len >= 1: return rRev(args[0])
  of "paste", "paste0":
    return rPaste(args, if name == "paste": " " else: "")
  of "[<-":
    if args.len == 3: return rElementStore(args)
  else:
    if name in rMathNames and args.len in 1 .. 2:
      return rMathApply(name, args[0], args.len == 2, if args.len == 2: rNumber(args[1]) else: 0.0)
  raise rUnsupported(name)

proc rExact(name: string, bits: int, signed: bool, text: string, values: seq[RValue]): RValue =
  if bits < 1 or bits > 64:
    raise newException(ValueError, "integer type mismatch")
  if name == "integer.literal":
    var at = 0
    let negative = text.len > 0 and text[0] == '-'
    if negative: at = 1
    if at >= text.len:
      raise newException(ValueError, "expected exact integer")
    var raw = 0'u64
    while at < text.len:
      if text[at] notin {'0' .. '9'}:
        raise newException(ValueError, "expected exact integer")
      raw = raw * 10'u64 + uint64(ord(text[at]) - ord('0'))
      inc at
    return rExactMake(if negative: 0'u64 - raw else: raw, bits, signed)
  var arity = 0
  case name
  of "integer.value", "integer.convert", "integer.format", "integer.negate", "integer.complement": arity = 1
  of "integer.shift_left", "integer.shift_right", "integer.divide", "integer.remainder", "integer.add",
     "integer.subtract", "integer.multiply", "integer.and", "integer.or", "integer.xor", "integer.and_not",
     "integer.equal", "integer.not_equal", "integer.less", "integer.less_equal", "integer.greater",
     "integer.greater_equal": arity = 2
  else: raise newException(ValueError, "unknown integer operation: " & name)
  # integer.value takes in a whole runtime number; integer.convert any
  # number, truncated toward zero.
  var values = values
  if name == "integer.value" or name == "integer.convert":
    for at in 0 ..< values.len:
      let x = values[at]
      if x.kind == rkNum and (x.number == floor(x.number) or name == "integer.convert") and
          abs(x.number) < 9.2e18:
        values[at] = rExactMake(cast[uint64](int64(trunc(x.number))), bits, signed)
  # A shift count may be of any integer type: its bits are read without sign.
  let shift = name == "integer.shift_left" or name == "integer.shift_right"
  for at, value in values:
    if value.kind != rkInt:
      raise newException(ValueError, "expected exact integer")
    if not (shift and at == 1) and name != "integer.convert" and (value.exactBits != bits or value.exactSigned != signed):
      raise newException(ValueError, "integer type mismatch")
  if values.len < arity:
    raise newException(ValueError, "expected exact integer")
  let a = values[0]
  case name
  of "integer.value": return a
  of "integer.convert":
    return rExactMake(if a.exactSigned: cast[uint64](rExactValue(a)) else: a.exactRaw, bits, signed)
  of "integer.format": return rStr(rExactText(a))
  of "integer.negate": return rExactMake(0'u64 - a.exactRaw, bits, signed)
  of "integer.complement": return rExactMake(not a.exactRaw, bits, signed)
  else: discard
  let b = values[1]
  case name
  of "integer.shift_left", "integer.shift_right":
    let right = name == "integer.shift_right"
    if b.exactRaw >= uint64(bits):
      if right and signed and rExactValue(a) < 0: return rExactMake(not 0'u64, bits, signed)
      return rExactMake(0'u64, bits, signed)
    let count = int(b.exactRaw)
    if not right: return rExactMake(a.exactRaw shl count, bits, signed)
    if signed and rExactValue(a) < 0:
      return rExactMake(not ((not cast[uint64](rExactValue(a))) shr count), bits, signed)
    return rExactMake(a.exactRaw shr count, bits, signed)
  of "integer.divide", "integer.remainder":
    let divide = name == "integer.divide"
    if b.exactRaw == 0'u64:
      raise newException(ValueError, name & " by zero")
    if signed:
      let x = rExactValue(a)
      let y = rExactValue(b)
      if y == -1: return rExactMake(if divide: 0'u64 - cast[uint64](x) else: 0'u64, bits, signed)
      return rExactMake(cast[uint64](if divide: x div y else: x mod y), bits, signed)
    return rExactMake(if divide: a.exactRaw div b.exactRaw else: a.exactRaw mod b.exactRaw, bits, signed)
  of "integer.add": return rExactMake(a.exactRaw + b.exactRaw, bits, signed)
  of "integer.subtract": return rExactMake(a.exactRaw - b.exactRaw, bits, signed)
  of "integer.multiply": return rExactMake(a.exactRaw * b.exactRaw, bits, signed)
  of "integer.and": return rExactMake(a.exactRaw and b.exactRaw, bits, signed)
  of "integer.or": return rExactMake(a.exactRaw or b.exactRaw, bits, signed)
  of "integer.xor": return rExactMake(a.exactRaw xor b.exactRaw, bits, signed)
  of "integer.and_not": return rExactMake(a.exactRaw and not b.exactRaw, bits, signed)
  else: discard
  let equal = a.exactRaw == b.exactRaw
  let less = if signed: rExactValue(a) < rExactValue(b) else: a.exactRaw < b.exactRaw
  case name
  of "integer.equal": result = rBool(equal)
  of "integer.not_equal": result = rBool(not equal)
  of "integer.less": result = rBool(less)
  of "integer.less_equal": result = rBool(less or equal)
  of "integer.greater": result = rBool(not less and not equal)
  else: result = rBool(not less)
