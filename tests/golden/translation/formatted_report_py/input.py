total = 0.0
count = 0
print("%-8s|%6s|%10s" % ("item", "qty", "price"))
for i in range(1, 5):
    price = i * 2.75 + 0.125
    total = total + price * i
    count = count + i
    print("%-8d|%6d|%10.2f" % (i, i * 3, price))
print("total %.2f over %d items" % (total, count))
line = "mean %8.3f" % (total / count)
print(line)
print(f"{total:.2f}|{count:>5}|{'name':<10}|{total:12.4e}|{count:05d}|{255:x}")
print("%d items" % count)
label = "x=%s" % "ok"
print(label + "!")
print("ties %.2f %.1f %+.3e %g" % (1157.625, 0.25, -0.0001234, total / 7))
print("{:>8.2f}|{:<6}|{}|{:.1f}".format(total, "ab", count, 2.25))
