xs = []
for i in range(1, 6):
    xs.append(i * i)
print(len(xs))
print(sum(xs))
print(xs[2])
ys = [100, 200]
zs = []
zs.extend(xs)
zs += ys
print(len(zs))
print(zs[5])
print(zs[6] - zs[0])
zs += [300]
ws = [0]
ws.extend(zs)
ws.append(400)
print(len(ws))
print(ws[1] + ws[9])
