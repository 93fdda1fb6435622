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
