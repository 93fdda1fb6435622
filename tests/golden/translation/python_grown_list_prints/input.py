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
