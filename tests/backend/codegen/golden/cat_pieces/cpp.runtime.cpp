<<prelude>>

int main() {
    auto x = RValue((double)4);
    r_call("runtime", "cat", {RValue("x=")});
    r_call("runtime", "cat", {x});
    r_call("runtime", "cat", {RValue("\n")});
    // The addition is evaluated while the argument list is built, so cat receives three finished
    // values.
    r_call("runtime", "cat", {RValue("sum"), r_call("arithmetic", "__binary_+", {x, RValue((double)2.5)}), RValue("\n")});
    return 0;
}
