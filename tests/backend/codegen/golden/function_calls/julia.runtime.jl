<<prelude>>

function add(__args...)
    a = r_bind(__args, 1, nothing)
    b = r_bind(__args, 2, nothing)
    return r_call("arithmetic", "__binary_+", Any[a, b])
    return nothing
end
r_call("runtime", "print", Any[(let __zdo_arg_1 = 1; __zdo_arg_2 = 2; r_call("arithmetic", "__binary_+", Any[__zdo_arg_1, __zdo_arg_2]) end)])
r_call("runtime", "print", Any[(let __zdo_arg_3 = 3; __zdo_arg_4 = 4; r_call("arithmetic", "__binary_+", Any[__zdo_arg_3, __zdo_arg_4]) end)])
