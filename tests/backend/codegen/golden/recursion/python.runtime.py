<<prelude>>

def fact(*__args):
    n = r_bind(__args, 0, None)
    if r_truth(r_call("relational", "__binary_<=", [n, 1])):
        return 1
    return (lambda __zdo_left_1: (lambda __zdo_right_2: r_call("arithmetic", "__binary_*", [__zdo_left_1, __zdo_right_2]))(fact(r_call("arithmetic", "__binary_-", [n, 1]))))(n)
    return None
r_call("runtime", "print", [fact(5)])
r_call("runtime", "print", [fact(10)])
