
function fact(n)
    if (n <= 1)
        return 1
    end
    return (n * fact((n - 1)))
end
println(fact(5))
println(fact(10))
