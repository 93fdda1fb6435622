<<prelude>>

int main() {
    auto x = RValue((double)2);
    auto y = r_call("arithmetic", "__binary_*", {x, RValue((double)3)});
    r_call("runtime", "print", {y});
    return 0;
}
