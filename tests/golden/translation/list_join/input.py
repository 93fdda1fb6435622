xs = [1, 2, 3]
ys = [10, 20]
zs = xs + ys
print(len(zs))
print(zs[3])
print(sum(zs))
ws = [0] * 3 + zs + [7]
print(len(ws))
print(ws[8] + ws[2])
total = 0
for v in xs + ys:
    total = total + v
print(total)
def pair(n):
    return [n, n + 1]
def grown(n):
    ys = [n, 0]
    ys.append(n * 2)
    return ys
ps = pair(1) + [4]
print(len(ps))
print(ps[1] + ps[2])
qs = [0] + pair(5) + grown(3)
print(len(qs))
print(sum(qs))
