def greet(name, times):
    print(name, times)

def check(flag):
    if flag:
        print("on")
    else:
        print("off")

def shout(word):
    return word + "!"

def scale(x, k):
    return x * k

greet("apples", 3)
greet("pears", 12)
check(True)
check(False)
print(shout("hey"))
print(scale(2, 5))
print(scale(1.5, 4))
