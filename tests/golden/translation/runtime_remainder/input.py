f = float(-(-2)) / 0.8
n = -7
for k in range(1, 3):
    n = n - 1
print(n % 2)
print(-n % 4)
print(f)
def g4(p0, p1, p2):
    if p0 <= 0:
        return p1 + 15
    return g4(p0 - 1, p1 - p0, (-4) + p1) + p0 % 5

def g5(p0, p1):
    t6 = p1 % 6 // 4
    t6 = 11
    t6 = t6 - (-p1)
    t6 = g4(0, p0, p1 * 3) // 2 // 3
    return (p1 + p0) // 3 + t6

n7 = (-1) % 6 - (7 - (-3))
n8 = n7 + n7 + n7 % 3
n9 = n7
n10 = (n8 - n8) * 1
s11 = ("q" + "x")
s12 = s11
print((2.0 + float(n10 - 11)) / 2.0)
n10 = 13
n7 = g5((-6), n8)
print(14)
