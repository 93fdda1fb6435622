<<prelude>>

function total(__args...)
    n = r_bind(__args, 1, nothing)
    s = 0
    i = 0
    while r_truth(r_call("relational", "__binary_<", Any[i, n]))
        i = r_call("arithmetic", "__binary_+", Any[i, 1])
        s = r_call("arithmetic", "__binary_+", Any[s, i])
    end
    return s
    return nothing
end
r_call("runtime", "print", Any[total(4)])
