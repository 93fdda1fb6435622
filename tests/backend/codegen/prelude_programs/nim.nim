import os

proc zdotsnapshot1(value: RValue): RValue =
    let source = rIter(value)
    var copied = newSeq[RValue](source.len)
    for i in 0..<source.len: copied[i] = source[i]
    return rVec(copied)

proc show(label: string, v: RValue) =
  stdout.write(label & "\t")
  rCall("runtime", "print", @[v])

proc fails(label: string, f: proc ()) =
  try:
    f()
    echo label & "\tno failure"
  except ValueError as e:
    echo label & "\tValueError: " & e.msg

proc lit(bits: int, signed: bool, text: string): RValue = rExact("integer.literal", bits, signed, text, @[])

proc exactCases() =
  var output = ""
  for line in readFile("cases.txt").splitLines():
    if line.strip().len == 0: continue
    let f = line.strip().split(' ')
    let count = parseInt(f[4])
    var values: seq[RValue] = @[]
    for i in 0 ..< count:
      values.add(lit(parseInt(f[5 + 3 * i]), f[6 + 3 * i] == "1", f[7 + 3 * i]))
    let r = rExact(f[0], parseInt(f[1]), f[2] == "1", (if f[3] == "_": "" else: f[3]), values)
    case r.kind
    of rkInt: output.add((if r.exactSigned: "i" else: "u") & $r.exactBits & ":" & rFormat(r) & "\n")
    of rkBool: output.add(rFormat(r) & "\n")
    else: output.add("text:" & rFormat(r) & "\n")
  stdout.write(output)

# A number of the tables; Nim's parseFloat does not read "Infinity".
proc tableNumber(text: string): float64 =
  if text == "Infinity": return Inf
  if text == "-Infinity": return NegInf
  result = parseFloat(text)

# An argument of the function tables: "n<number>", "s<text>",
# "v<number>,<number>...", "t<text>|<text>...", "bTRUE"/"bFALSE" or "z".
proc functionArg(text: string): RValue =
  case text[0]
  of 'z': result = rNull()
  of 'b': result = rBool(text == "bTRUE")
  of 't':
    var items: seq[RValue] = @[]
    for part in text[1 .. ^1].split('|'): items.add(rStr(part))
    result = rVec(items)
  of 's': result = rStr(text[1 .. ^1])
  of 'v':
    var items: seq[RValue] = @[]
    for part in text[1 .. ^1].split(','): items.add(rNum(tableNumber(part)))
    result = rVec(items)
  else: result = rNum(tableNumber(text[1 .. ^1]))

proc full(v: RValue): string =
  if v.kind == rkVec:
    var parts: seq[string] = @[]
    for item in v.values: parts.add(full(item))
    return parts.join(" ")
  result = formatFloat(rNumber(v), ffDefault, 17)

proc functionCases() =
  var output = ""
  for line in readFile("functions.txt").splitLines():
    if line.len == 0: continue
    let f = line.split('\t')
    var args: seq[RValue] = @[]
    for i in 3 ..< f.len: args.add(functionArg(f[i]))
    output.add(f[0] & "\t" & full(rCall(f[1], f[2], args)) & "\n")
  stdout.write(output)

# A value of the text table as the test reads it: "[e|e]" for a vector,
# each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE".
proc shown(v: RValue): string =
  case v.kind
  of rkVec:
    var parts: seq[string] = @[]
    for item in v.values: parts.add(shown(item))
    result = "[" & parts.join("|") & "]"
  of rkStr: result = "s:" & v.text
  of rkBool: result = (if v.boolean: "b:TRUE" else: "b:FALSE")
  of rkNum:
    let x = v.number
    if isNaN(x): result = "n:NaN"
    elif x == Inf: result = "n:Inf"
    elif x == NegInf: result = "n:-Inf"
    else: result = "n:" & formatFloat(x, ffDefault, 17)
  else: result = "other"

proc textCases() =
  var output = ""
  for line in readFile("texts.txt").splitLines():
    if line.len == 0: continue
    let f = line.split('\t')
    var args: seq[RValue] = @[]
    for i in 3 ..< f.len: args.add(functionArg(f[i]))
    output.add(f[0] & "\t" & shown(rCall(f[1], f[2], args)) & "\n")
  stdout.write(output)

if paramCount() > 0 and paramStr(1) == "texts":
  textCases()
  quit(0)

if paramCount() > 0 and paramStr(1) == "functions":
  functionCases()
  quit(0)

if paramCount() > 0 and paramStr(1) == "exact":
  exactCases()
  quit(0)

let v = rCall("combine", "c", @[rNum(float64(1)), rVec(@[rNum(float64(2)), rNum(float64(3))])])
# An R program's print writes a number with R's seven digits.
rPrintDigits = 7
show("rdigits.third", rNum(float64(1.0 / 3.0)))
show("rdigits.pi", rNum(float64(3.141592653589793)))
show("rdigits.1e5", rNum(float64(100000.0)))
show("rdigits.123456", rNum(float64(123456.0)))
show("rdigits.rounded", rNum(float64(1234567.8)))
show("rdigits.small", rNum(float64(0.0001)))
show("rdigits.sum", rNum(float64(0.1 + 0.2)))
show("rdigits.1e15", rNum(float64(1e15)))
show("rdigits.whole", rNum(float64(123456789.0)))
show("rdigits.negative", rNum(float64(-2.5)))
show("rdigits.tie-below", rNum(float64(999999.95)))
show("rdigits.carry", rNum(float64(99999.996)))
show("rdigits.tie-even", rNum(float64(123456.75)))
show("rdigits.huge", rNum(float64(1.5e300)))
show("rdigits.tiny", rNum(float64(-1e-7)))
show("rdigits.fraction", rNum(float64(0.000123456789)))
show("rdigits.zero", rNum(float64(0.0)))
show("rdigits.nan", rNum(float64(NaN)))
show("rdigits.inf", rNum(float64(Inf)))
show("rdigits.-inf", rNum(float64(NegInf)))
# A vector of numbers is laid out as R lays it out.
show("rvector.decimals", rCall("combine", "c", @[rNum(float64(1.5)), rNum(float64(2)), rNum(float64(10))]))
show("rvector.scientific", rCall("combine", "c", @[rNum(float64(100000)), rNum(float64(1))]))
show("rvector.sign-nan", rCall("combine", "c", @[rNum(float64(-0.25)), rNum(NaN), rNum(float64(12))]))
rPrintDigits = 0
show("op.+", rCall("arithmetic", "__binary_+", @[rNum(float64(2)), rNum(float64(3))]))
show("op.-", rCall("arithmetic", "__binary_-", @[rNum(float64(0)), rNum(float64(2.5))]))
show("op.*", rCall("arithmetic", "__binary_*", @[rNum(float64(2)), rBool(true)]))
show("op./", rCall("arithmetic", "__binary_/", @[rNum(float64(7)), rNum(float64(2))]))
show("op.^", rCall("arithmetic", "__binary_^", @[rNum(float64(2)), rNum(float64(10))]))
show("op.**", rCall("arithmetic", "__binary_**", @[rNum(float64(2)), rNum(float64(0.5))]))
show("op.%%.negative-dividend", rCall("arithmetic", "__binary_%%", @[rNum(float64(-7)), rNum(float64(3))]))
show("op.%%.negative-divisor", rCall("arithmetic", "__binary_%%", @[rNum(float64(7)), rNum(float64(-3))]))
show("op.%/%", rCall("arithmetic", "__binary_%/%", @[rNum(float64(-7)), rNum(float64(2))]))
show("op.:.down", rCall("language", "__binary_:", @[rNum(float64(5)), rNum(float64(1))]))
show("op.:.fraction", rCall("language", "__binary_:", @[rNum(float64(1)), rNum(float64(2.5))]))
show("op.:.at-bound", rCall("matrix", "length", @[rCall("language", "__binary_:", @[rNum(float64(1)), rNum(float64(1000001))])]))
show("op.==.numbers", rCall("relational", "__binary_==", @[rNum(float64(1)), rBool(true)]))
show("op.==.strings", rCall("relational", "__binary_==", @[rStr("a"), rStr("a")]))
show("op.==.string-number", rCall("relational", "__binary_==", @[rStr("1"), rNum(float64(1))]))
show("op.==.vectors", rCall("relational", "__binary_==", @[v, rVec(@[rNum(float64(1)), rNum(float64(2)), rNum(float64(3))])]))
show("op.==.vectors-differ", rCall("relational", "__binary_==", @[v, rVec(@[rNum(float64(1)), rNum(float64(2))])]))
show("op.==.nulls", rCall("relational", "__binary_==", @[rNull(), rNull()]))
show("op.!=", rCall("relational", "__binary_!=", @[rNull(), rNum(float64(0))]))
show("op.<", rCall("relational", "__binary_<", @[rNum(float64(1)), rNum(float64(2))]))
show("op.<=", rCall("relational", "__binary_<=", @[rNum(float64(3)), rNum(float64(2))]))
show("op.>", rCall("relational", "__binary_>", @[rNum(float64(3)), rNum(float64(2))]))
show("op.>=", rCall("relational", "__binary_>=", @[rNum(float64(2)), rNum(float64(2))]))
show("op.&", rCall("logical", "__binary_&", @[rBool(true), rNum(float64(0))]))
show("op.&&", rCall("logical", "__binary_&&", @[rBool(true), rNum(float64(2))]))
show("op.|", rCall("logical", "__binary_|", @[rBool(false), rNull()]))
show("op.||", rCall("logical", "__binary_||", @[rBool(false), rBool(true)]))

show("name.c.flattens", v)
show("name.c.joins", rCall("runtime", "c", @[v, rNum(float64(4)), rNull(), v]))
show("name.c.numbers", rCall("runtime", "c", @[rBool(true), rNum(2.5)]))
show("name.c.texts", rCall("runtime", "c", @[rNum(2.5), rStr("a"), rBool(false)]))
show("name.c.texts.length", rCall("matrix", "length", @[rCall("runtime", "c", @[rStr("a"), v])]))
show("name.list.keeps", rCall("runtime", "length", @[rCall("runtime", "list", @[rNum(float64(1)), v])]))
show("name.length", rCall("matrix", "length", @[v]))
show("name.length.null", rCall("matrix", "length", @[rNull()]))
show("name.reductions", rVec(@[rCall("reduction", "sum", @[v]), rCall("reduction", "prod", @[v]), rCall("reduction", "mean", @[v]), rCall("reduction", "min", @[v]), rCall("reduction", "max", @[v])]))
show("name.reductions.empty", rVec(@[rCall("reduction", "sum", @[rNull()]), rCall("reduction", "prod", @[rNull()]), rCall("reduction", "max", @[rNull()])]))
show("name.[", rCall("subset", "[", @[v, rNum(float64(2))]))
show("name.[[", rCall("subset", "[[", @[v, rNum(float64(3))]))
stdout.write("name.print\t")
show("name.print.result", rCall("runtime", "print", @[rStr("hi")]))
stdout.write("name.print.several\t")
rCall("runtime", "print", @[rStr("x"), rNum(2.5), rBool(true), lit(8, true, "-3")])
stdout.write("name.print.none\t")
rCall("runtime", "print", @[])

echo "truth.values\t", rTruth(rNull()), " ", rTruth(rBool(true)), " ", rTruth(rNum(0.0)), " ", rTruth(rNum(-2.0))
echo "num.values\t", rNumber(rNum(2.5)), " ", rNumber(rBool(true))
echo "iter.values\t", rIter(rNull()).len, " ", rIter(v).len, " ", rIter(rStr("s")).len
show("print.forms", rVec(@[rNull(), rBool(true), rBool(false), rNum(3.0), rNum(2.5), rNum(NaN), rNum(Inf), rNum(NegInf), rNum(1e16), rStr("s")]))

var total = rNum(float64(0))
for x in rIter(zdotsnapshot1(rCall("language", "__binary_:", @[rNum(float64(1)), rNum(float64(4))]))):
  if rTruth(rCall("relational", "__binary_>", @[x, rNum(float64(1))])):
    total = rCall("arithmetic", "__binary_+", @[total, x])
show("snapshot.sum", total)
show("snapshot.null", rNum(float64(zdotsnapshot1(rNull()).values.len)))
discard rCall("runtime", "print", @[rStr("discarded")])
show("not", rBool(not (rTruth(rNum(0.0)))))
show("or", rBool((rTruth(rBool(false))) or (rTruth(rNum(2.0)))))
show("conditional", (if rTruth(rBool(false)): rStr("yes") else: rStr("no")))

fails("fail.number.null", proc () = discard rNumber(rNull()))
fails("fail.number.string", proc () = discard rNumber(rStr("1")))
fails("fail.number.vector", proc () = discard rCall("arithmetic", "__binary_+", @[v, rNum(1.0)]))
fails("fail.truth.nan", proc () = discard rTruth(rNum(NaN)))
fails("fail.truth.string", proc () = discard rTruth(rStr("x")))
fails("fail.truth.vector", proc () = discard rTruth(v))
fails("fail.index.range", proc () = discard rCall("subset", "[", @[v, rNum(4.0)]))
fails("fail.index.not-vector", proc () = discard rCall("subset", "[[", @[rNum(4.0), rNum(1.0)]))
fails("fail.range.beyond-bound", proc () = discard rCall("language", "__binary_:", @[rNum(1.0), rNum(1000002.0)]))
fails("fail.range.infinite", proc () = discard rCall("language", "__binary_:", @[rNum(1.0), rNum(Inf)]))
fails("fail.range.nan", proc () = discard rCall("language", "__binary_:", @[rNum(NaN), rNum(1.0)]))
fails("fail.operator", proc () = discard rCall("arithmetic", "__binary_%in%", @[rNum(1.0), rNum(2.0)]))
fails("fail.operator.three-args", proc () = discard rCall("arithmetic", "__binary_+", @[rNum(1.0), rNum(2.0), rNum(3.0)]))
fails("fail.name", proc () = discard rCall("ordering", "order", @[v]))
show("name.reductions.several", rVec(@[rCall("reduction", "sum", @[v, v]), rCall("reduction", "max", @[v, rNum(10.0)]), rCall("reduction", "min", @[rNum(0.5), v])]))
fails("fail.reduction.mean-two-args", proc () = discard rCall("reduction", "mean", @[v, v]))
fails("fail.length.two-args", proc () = discard rCall("matrix", "length", @[v, v]))

show("print.exact", lit(8, true, "-5"))
show("print.exact.unsigned", lit(64, false, "18446744073709551615"))
show("print.exact.vector", rVec(@[lit(16, true, "-300"), rNum(2.5)]))
show("exact.wrap", rExact("integer.add", 8, true, "", @[lit(8, true, "127"), lit(8, true, "1")]))
show("exact.format", rExact("integer.format", 64, false, "", @[lit(64, false, "18446744073709551615")]))
show("exact.shift.count", rExact("integer.shift_left", 8, false, "", @[lit(8, false, "1"), lit(64, true, "7")]))
show("exact.shift.count.signed", rExact("integer.shift_right", 8, true, "", @[lit(8, true, "-128"), lit(32, false, "9")]))
show("exact.shift.count.negative", rExact("integer.shift_left", 8, false, "", @[lit(8, false, "1"), lit(32, true, "-1")]))
show("exact.convert.fraction", rExact("integer.convert", 8, true, "", @[rNum(-7.9)]))
show("exact.equal", rCall("relational", "__binary_==", @[lit(8, false, "255"), lit(8, false, "255")]))
fails("fail.exact.operand", proc () = discard rExact("integer.add", 8, true, "", @[lit(8, true, "1"), rNum(1.0)]))
fails("fail.exact.mismatch", proc () = discard rExact("integer.add", 8, true, "", @[lit(8, true, "1"), lit(16, true, "1")]))
fails("fail.exact.divide", proc () = discard rExact("integer.divide", 8, true, "", @[lit(8, true, "1"), lit(8, true, "0")]))
fails("fail.exact.remainder", proc () = discard rExact("integer.remainder", 8, false, "", @[lit(8, false, "1"), lit(8, false, "0")]))
fails("fail.function", proc () = discard rCall("numeric-unary", "besselJ", @[rNum(1.0)]))
fails("fail.exact.unknown", proc () = discard rExact("integer.power", 8, true, "", @[lit(8, true, "1"), lit(8, true, "1")]))
fails("fail.exact.literal", proc () = discard lit(8, true, "1e3"))
fails("fail.exact.truth", proc () = discard rTruth(lit(8, true, "1")))
show("exact.number", rNum(rNumber(lit(8, true, "-5")) * 2.0 + rNumber(lit(16, false, "65535"))))
show("exact.intake", rExact("integer.value", 8, true, "", @[rNum(-3.0)]))
fails("fail.exact.intake.fraction", proc () = discard rExact("integer.value", 8, true, "", @[rNum(2.5)]))
