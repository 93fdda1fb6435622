xs = [3, 1, 2]
ys = sorted(xs)
print(ys[0])
print(ys[2])
print(min(xs))
print(max(xs))
x = 7.9
print(int(x))
print(int(-x))
a = 2
print(pow(a, 10))
n = 3
print(float(n) / 2)
label = "n=" + str(n)
print(label)
s = "Hello"
print(s.upper())
print(s.lower())
print(len(s))
print(round(2.5))
print(round(3.5))
big = n * 1000000
print("big=" + str(big))
whole = float(n)
print(f"big={big} half={x / 2} whole={whole} e={whole * 1e16}")
t = str(x / 2)
print(t)
print("whole=" + str(whole) + " tiny=" + str(x * 1e-8) + " big=" + str(whole * 1e16))
q = 7 // 2
print("q=" + str(q) + " f=" + str(7.5 // 2) + " m=" + str((-2) // 5))
def pick(p, r):
    t = p
    if r > 6:
        return t
    return t * 3
k = pick(n, 2)
print("k=" + str(k) + " " + str(pick(2, 8)) + " " + str(pick(0.5, 1)))
