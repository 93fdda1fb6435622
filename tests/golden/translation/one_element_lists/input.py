def wrap(n):
    return [n]

def label(s):
    return [s]

xs = wrap(3) + [4]
print(len(xs))
print(sum(xs))
ws = label("a") + ["b"]
print(len(ws))
print(ws[1])
