
def add(a, b):
    return (a + b)
print((lambda __zdo_arg_1: (lambda __zdo_arg_2: (__zdo_arg_1 + __zdo_arg_2))(2))(1))
print((lambda __zdo_arg_3: (lambda __zdo_arg_4: (__zdo_arg_3 + __zdo_arg_4))(4))(3))
