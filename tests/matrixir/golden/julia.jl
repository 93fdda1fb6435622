function add(a, b)
    return a + b
end

x = 10
y = x * 2 + 1
if x > 5
    println("big")
elseif x > 2
    println("medium")
else
    println("small")
end
i = 0
while i < 3
    i += 1
end
for k in 1:3
    println(k)
end
items = [1, 2, 3]
for item in items
    println(item)
end
println(items[1])
println(add(x, y))
p, q = 5, 2
p, q = q, p
big = p > q ? p : q
println(p, " ", q)
println("p=$p")
