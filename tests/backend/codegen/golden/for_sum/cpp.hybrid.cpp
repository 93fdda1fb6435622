<<prelude>>

int main() {
    auto v = r_call("runtime", "c", {RValue((double)1), RValue((double)2), RValue((double)3)});
    auto s = RValue((double)0);
    for (const auto& x : r_iter(v)) {
        // s is rebound to each new result, so the total runs 1, 3, 6.
        s = r_call("arithmetic", "__binary_+", {s, x});
    }
    r_call("runtime", "print", {s});
    return 0;
}
