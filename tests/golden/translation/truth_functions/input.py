def is_prime(n):
    if n < 2:
        return False
    i = 2
    while i * i <= n:
        if n % i == 0:
            return False
        i = i + 1
    return True

primes = []
for k in range(2, 30):
    if is_prime(k):
        primes.append(k)
print(len(primes))
print(primes[3])
