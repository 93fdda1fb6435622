<<prelude>>

int main() {
    auto add = [&](double a, double b) {
        return (a + b);
    };
    r_call("runtime", "print", {[&]() -> RValue { RValue __zdo_arg_1 = RValue((double)1); RValue __zdo_arg_2 = RValue((double)2); return r_call("arithmetic", "__binary_+", {__zdo_arg_1, __zdo_arg_2}); }()});
    r_call("runtime", "print", {[&]() -> RValue { RValue __zdo_arg_3 = RValue((double)3); RValue __zdo_arg_4 = RValue((double)4); return r_call("arithmetic", "__binary_+", {__zdo_arg_3, __zdo_arg_4}); }()});
    return 0;
}
