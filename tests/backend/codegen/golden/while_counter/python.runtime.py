<<prelude>>

i = 0
while r_truth(r_call("relational", "__binary_<", [i, 3])):
    i = r_call("arithmetic", "__binary_+", [i, 1])
r_call("runtime", "print", [i])
