
func ping(_ n: Double) -> Double {
    if ((n <= 0.0)) {
        return 0.0
    }
    return (1.0 + pong((n - 1.0)))
}
func pong(_ n: Double) -> Double {
    if ((n <= 0.0)) {
        return 0.0
    }
    return (2.0 + ping((n - 1.0)))
}
print(ping(5.0))
print(pong(4.0))
