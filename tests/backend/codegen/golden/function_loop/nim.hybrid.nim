import std/strutils
proc uastRDigits(x: float): string =
  if x != x: return "NaN"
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
    if rgt == 0: return sign & formatFloat(abs(x), ffDecimal, 0).strip(leading = false, chars = {'.'})
    return sign & formatFloat(abs(x), ffDecimal, rgt)
  result = sign & sci[0 .. 0] & (if nsig > 1: "." & sci[2 .. nsig] else: "") & "e" & sci[9 .. ^1]

proc zdos746f74616c(zdos6e: float64): float64 {.discardable.} =
    var zdos73 = 0.0
    var zdos69 = 0.0
    while (zdos69 < zdos6e):
        zdos69 = (zdos69 + 1.0)
        zdos73 = (zdos73 + zdos69)
    return zdos73
echo uastRDigits(float(zdos746f74616c(4.0)))
