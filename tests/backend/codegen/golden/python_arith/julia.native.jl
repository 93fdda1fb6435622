
x = 2
y = ((x * 3) + 0.0)
println(y)
d = 3.0
println(d)
println((x / 2))
println((x / 3))
println((d * 1e16))
println((1e-7 / 2))
println(((-d) * 0.0))
big = (1e308 * 10)
println(big)
println((big - big))
println((d / 8))
println(((y * 1000000) + 0.0))
