<<prelude>>

int main() {
    std::function<RValue(std::vector<RValue>)> add = [&](std::vector<RValue> __args)->RValue {
        RValue a = r_bind(__args, 0, RValue::null());
        RValue b = r_bind(__args, 1, RValue::null());
        return r_call("arithmetic", "__binary_+", {a, b});
        return RValue::null();
    };
    // The trailing () runs the lambda at once, so print receives the sum, 3, and not a callable.
    // Separate declarations fix the order in which the arguments are evaluated.
    r_call("runtime", "print", {[&]() -> RValue { RValue __zdo_arg_1 = RValue((double)1); RValue __zdo_arg_2 = RValue((double)2); return r_call("arithmetic", "__binary_+", {__zdo_arg_1, __zdo_arg_2}); }()});
    // Works the same way with 3 and 4, giving 7.
    r_call("runtime", "print", {[&]() -> RValue { RValue __zdo_arg_3 = RValue((double)3); RValue __zdo_arg_4 = RValue((double)4); return r_call("arithmetic", "__binary_+", {__zdo_arg_3, __zdo_arg_4}); }()});
    return 0;
}
