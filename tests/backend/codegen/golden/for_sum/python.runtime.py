<<prelude>>

v = r_call("runtime", "c", [1, 2, 3])
s = 0
for x in r_iter(v):
    s = r_call("arithmetic", "__binary_+", [s, x])
r_call("runtime", "print", [s])
