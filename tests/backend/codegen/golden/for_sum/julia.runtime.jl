<<prelude>>

v = r_call("runtime", "c", Any[1, 2, 3])
s = 0
for x in r_iter(v)
    s = r_call("arithmetic", "__binary_+", Any[s, x])
end
r_call("runtime", "print", Any[s])
