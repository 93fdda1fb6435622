counts = [3, 20, 100]
print(counts)
print([-4, 0, 12])
ratios = [0.1, 2.0, -0.5, 1e16, 1e-05, 1.0 / 3.0]
print(ratios)
print([2.5])
names = ["a", "b'c", 'say "hi"', "back\\slash", "tab\there"]
print(names)
print(["it's \"both\""])
print(len(counts) + len(names))
quarters = [1.5, 2.0]
print(quarters[1])
print(quarters[0] + quarters[1])
