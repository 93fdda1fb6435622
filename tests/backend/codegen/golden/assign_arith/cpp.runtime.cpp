<<prelude>>

int main() {
    auto x = RValue((double)10);
    auto y = RValue((double)4);
    auto z = r_call("arithmetic", "__binary_/", {r_call("arithmetic", "__binary_+", {x, y}), y});
    r_call("runtime", "print", {z});
    // The product is built first as the left operand, so w stands for 10 * 4 - 3, or 37.
    auto w = r_call("arithmetic", "__binary_-", {r_call("arithmetic", "__binary_*", {x, y}), RValue((double)3)});
    r_call("runtime", "print", {w});
    return 0;
}
