
v = [1, 2, 3]
s = 0
for x in v
    s = (s + x)
end
println(s)
