
x = 10
y = 4
z = ((x + y) / y)
println(z)
w = ((x * y) - 3)
println(w)
