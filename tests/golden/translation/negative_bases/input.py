a = -1
b = 255
for i in range(2):
    print("%x %X %o|%8x|%-6x|%#x" % (a - i, -b, -8 + i, a, b, -b))
print("%x %d" % (-2, a))
