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
