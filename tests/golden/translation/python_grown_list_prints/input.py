grown = []
grown.append("x")
grown.append("y'z")
print(grown)
evens = []
for i in range(3):
    evens.append(i * 2)
print(evens)
halves = [0.5]
halves.append(2.0)
print(halves)
truths = [True]
truths.append(False)
print(truths)
print(len(grown) + len(evens))
quoted = []
quoted.append('say "hi"')
quoted.append("back\\slash")
quoted.append("tab\there")
quoted.append("it's \"both\"")
print(quoted)
turned = []
for i in range(3):
    turned.append(i * -1)
print(turned)
none = []
for i in range(0):
    none.append(i)
print(none)
alone = []
alone.append(7)
print(alone)
flags = []
for x in range(5):
    flags.append(x > 2)
print(flags)
if flags[3]:
    print("yes")
bs = [True]
for i in range(3):
    bs.append(i > 1)
print(bs)
xs = [1, 2]
for i in range(3):
    xs.append(i * 10)
print(xs)
