<<prelude>>

int main() {
    // The std::function gives the lambda a name it can call itself by. It is captured by
    // reference, because it has no target yet while the lambda is being built.
    std::function<RValue(std::vector<RValue>)> fact = [&](std::vector<RValue> __args)->RValue {
        RValue n = r_bind(__args, 0, RValue::null());
        if (r_truth(r_call("relational", "__binary_<=", {n, RValue((double)1)}))) {
            return RValue((double)1);
        }
        // Runs at once, fixing n as left operand before recursing.
        return [&]() -> RValue { RValue __zdo_left_1 = n; RValue __zdo_right_2 = fact({r_call("arithmetic", "__binary_-", {n, RValue((double)1)})}); return r_call("arithmetic", "__binary_*", {__zdo_left_1, __zdo_right_2}); }();
        return RValue::null();
    };
    r_call("runtime", "print", {fact({RValue((double)5)})});
    r_call("runtime", "print", {fact({RValue((double)10)})});
    return 0;
}
