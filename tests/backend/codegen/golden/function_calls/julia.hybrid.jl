
function add(a, b)
    return (a + b)
end
println((let __zdo_arg_1 = 1; __zdo_arg_2 = 2; (__zdo_arg_1 + __zdo_arg_2) end))
println((let __zdo_arg_3 = 3; __zdo_arg_4 = 4; (__zdo_arg_3 + __zdo_arg_4) end))
