<<prelude>>

def total(*__args):
    n = r_bind(__args, 0, None)
    s = 0
    i = 0
    while r_truth(r_call("relational", "__binary_<", [i, n])):
        i = r_call("arithmetic", "__binary_+", [i, 1])
        s = r_call("arithmetic", "__binary_+", [s, i])
    return s
    return None
r_call("runtime", "print", [total(4)])
