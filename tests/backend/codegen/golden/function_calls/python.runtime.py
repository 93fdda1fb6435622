<<prelude>>

def add(*__args):
    a = r_bind(__args, 0, None)
    b = r_bind(__args, 1, None)
    return r_call("arithmetic", "__binary_+", [a, b])
    return None
r_call("runtime", "print", [(lambda __zdo_arg_1: (lambda __zdo_arg_2: r_call("arithmetic", "__binary_+", [__zdo_arg_1, __zdo_arg_2]))(2))(1)])
r_call("runtime", "print", [(lambda __zdo_arg_3: (lambda __zdo_arg_4: r_call("arithmetic", "__binary_+", [__zdo_arg_3, __zdo_arg_4]))(4))(3)])
