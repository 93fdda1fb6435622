<<prelude>>

int main() {
    auto n = RValue((double)7);
    auto s = r_call("character", "paste0", {RValue("n="), n, RValue(" half="), r_call("arithmetic", "__binary_/", {n, RValue((double)2.0)})});
    r_call("runtime", "print", {s});
    r_call("runtime", "print", {r_call("character", "paste0", {s, RValue("!"), s})});
    return 0;
}
