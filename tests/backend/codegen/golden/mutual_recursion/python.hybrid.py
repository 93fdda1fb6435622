
def ping(n):
    if (n <= 0):
        return 0
    return (1 + pong((n - 1)))
def pong(n):
    if (n <= 0):
        return 0
    return (2 + ping((n - 1)))
print(ping(5))
print(pong(4))
