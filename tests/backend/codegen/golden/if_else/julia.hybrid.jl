
x = 3
if (x > 5)
    println("big")
else
    if (x > 2)
        println("medium")
    else
        println("small")
    end
end
