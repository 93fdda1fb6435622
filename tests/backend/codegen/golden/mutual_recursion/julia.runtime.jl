<<prelude>>

function ping(__args...)
    n = r_bind(__args, 1, nothing)
    if r_truth(r_call("relational", "__binary_<=", Any[n, 0]))
        return 0
    end
    return (let __zdo_left_1 = 1; __zdo_right_2 = pong(r_call("arithmetic", "__binary_-", Any[n, 1])); r_call("arithmetic", "__binary_+", Any[__zdo_left_1, __zdo_right_2]) end)
    return nothing
end
function pong(__args...)
    n = r_bind(__args, 1, nothing)
    if r_truth(r_call("relational", "__binary_<=", Any[n, 0]))
        return 0
    end
    return (let __zdo_left_3 = 2; __zdo_right_4 = ping(r_call("arithmetic", "__binary_-", Any[n, 1])); r_call("arithmetic", "__binary_+", Any[__zdo_left_3, __zdo_right_4]) end)
    return nothing
end
r_call("runtime", "print", Any[ping(5)])
r_call("runtime", "print", Any[pong(4)])
