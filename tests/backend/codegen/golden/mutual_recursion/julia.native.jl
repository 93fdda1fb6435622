
function ping(n)
    if (n <= 0)
        return 0
    end
    return (1 + pong((n - 1)))
end
function pong(n)
    if (n <= 0)
        return 0
    end
    return (2 + ping((n - 1)))
end
println(ping(5))
println(pong(4))
