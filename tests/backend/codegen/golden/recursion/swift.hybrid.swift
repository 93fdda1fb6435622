
func fact(_ n: Double) -> Double {
    if ((n <= 1.0)) {
        return 1.0
    }
    return (n * fact((n - 1.0)))
}
print(fact(5.0))
print(fact(10.0))
