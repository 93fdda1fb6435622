proc uastText(v: float): string =
  if abs(v) < 1e15 and v == float(int64(v)): $int64(v) else: $v
proc uastText(v: int): string = $v
proc uastText(v: string): string = v
proc uastText(v: bool): string = (if v: "TRUE" else: "FALSE")

var zdos78 = 4.0
stdout.write "x="
stdout.write uastText(zdos78)
stdout.write "\n"
stdout.write uastText("sum"), " ", uastText((zdos78 + 2.5)), " ", uastText("\n")
