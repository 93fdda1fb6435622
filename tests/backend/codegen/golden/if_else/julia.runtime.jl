<<prelude>>

x = 3
if r_truth(r_call("relational", "__binary_>", Any[x, 5]))
    r_call("runtime", "print", Any["big"])
else
    if r_truth(r_call("relational", "__binary_>", Any[x, 2]))
        r_call("runtime", "print", Any["medium"])
    else
        r_call("runtime", "print", Any["small"])
    end
end
