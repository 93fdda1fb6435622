ok = 3 > 2
no = not ok
print(ok)
print(no)
print(f"ok={ok} no={no}")
flags = [True, False, True]
print(flags)
print([False])
print(len(flags))
count = 0
for f in flags:
    if f:
        count = count + 1
    print(f"f={f} str={str(f)}")
    print(f)
print(f"{str(len(flags))} of {str(count)}")
n = 2.5
print(f"n={str(n)} big={str(1e16)} k={str(7)}")
print("ok=" + str(ok) + " no=" + str(no))
print(str(n > 2) + "/" + str(not ok))
