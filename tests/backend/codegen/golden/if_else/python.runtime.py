<<prelude>>

x = 3
if r_truth(r_call("relational", "__binary_>", [x, 5])):
    r_call("runtime", "print", ["big"])
else:
    if r_truth(r_call("relational", "__binary_>", [x, 2])):
        r_call("runtime", "print", ["medium"])
    else:
        r_call("runtime", "print", ["small"])
