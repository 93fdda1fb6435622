ok = 3 > 2
no = not ok
print(ok)
print(no)
print(f"ok={ok} no={no}")
flags = [True, False, True]
print(flags)
print([False])
print(len(flags))
