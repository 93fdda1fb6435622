<<prelude>>

int main() {
    auto x = RValue((double)4);
    auto y = r_call("arithmetic", "__binary_*", {x, RValue((double)2)});
    r_call("runtime", "print", {y});
    // x and 7 are joined into one vector first, since max is given a single argument.
    auto m = r_call("reduction", "max", {r_call("runtime", "c", {x, RValue((double)7)})});
    r_call("runtime", "print", {m});
    auto v = r_call("runtime", "c", {RValue((double)1), RValue((double)2), RValue((double)3)});
    // v is already one vector, so it goes to sum whole, not element by element.
    r_call("runtime", "print", {r_call("reduction", "sum", {v})});
    r_call("runtime", "print", {r_call("arithmetic", "__binary_+", {x, y})});
    return 0;
}
