<<prelude>>

def ping(*__args):
    n = r_bind(__args, 0, None)
    if r_truth(r_call("relational", "__binary_<=", [n, 0])):
        return 0
    return (lambda __zdo_left_1: (lambda __zdo_right_2: r_call("arithmetic", "__binary_+", [__zdo_left_1, __zdo_right_2]))(pong(r_call("arithmetic", "__binary_-", [n, 1]))))(1)
    return None
def pong(*__args):
    n = r_bind(__args, 0, None)
    if r_truth(r_call("relational", "__binary_<=", [n, 0])):
        return 0
    return (lambda __zdo_left_3: (lambda __zdo_right_4: r_call("arithmetic", "__binary_+", [__zdo_left_3, __zdo_right_4]))(ping(r_call("arithmetic", "__binary_-", [n, 1]))))(2)
    return None
r_call("runtime", "print", [ping(5)])
r_call("runtime", "print", [pong(4)])
