<<prelude>>

function fact(__args...)
    n = r_bind(__args, 1, nothing)
    if r_truth(r_call("relational", "__binary_<=", Any[n, 1]))
        return 1
    end
    return (let __zdo_left_1 = n; __zdo_right_2 = fact(r_call("arithmetic", "__binary_-", Any[n, 1])); r_call("arithmetic", "__binary_*", Any[__zdo_left_1, __zdo_right_2]) end)
    return nothing
end
r_call("runtime", "print", Any[fact(5)])
r_call("runtime", "print", Any[fact(10)])
