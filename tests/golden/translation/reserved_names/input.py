def when(value, default):
    if value > default:
        return value
    return default

def match(new, end):
    total = new * 10
    return total + end

def next(this, type):
    return this - type

double = lambda x: x * 2
var = 4
type = 12
where = 13
TRUE = 19
NULL = 20
Inf = 21
NA = 22
loop = 5
__uast_loop = 6
print(double(var))
print(when(type, where))
print(match(var, loop))
print(next(loop, var))
print(TRUE + NULL + Inf + NA)
print(loop * 10 + __uast_loop)
