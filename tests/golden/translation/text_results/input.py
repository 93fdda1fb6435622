def size(x):
    if x > 10:
        return "big"
    return "small"
print(size(20))
print(size(5))
def tag(x):
    return "<" + size(x) + ">"
print(tag(3))
