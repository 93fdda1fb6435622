proc uastText(v: float): string =
  if abs(v) < 1e15 and v == float(int64(v)): $int64(v) else: $v
proc uastText(v: int): string = $v
proc uastText(v: string): string = v
proc uastText(v: bool): string = (if v: "TRUE" else: "FALSE")

var zdos6e = 7.0
var zdos73 = (uastText("n=") & uastText(zdos6e) & uastText(" half=") & uastText((zdos6e / 2.0)))
echo zdos73
echo (uastText(zdos73) & uastText("!") & uastText(zdos73))
