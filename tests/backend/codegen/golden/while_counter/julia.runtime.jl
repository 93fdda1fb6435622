<<prelude>>

i = 0
while r_truth(r_call("relational", "__binary_<", Any[i, 3]))
    i = r_call("arithmetic", "__binary_+", Any[i, 1])
end
r_call("runtime", "print", Any[i])
