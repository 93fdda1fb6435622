
function total(n)
    s = 0
    i = 0
    while (i < n)
        i = (i + 1)
        s = (s + i)
    end
    return s
end
println(total(4))
