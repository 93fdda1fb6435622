<<prelude>>

int main() {
    // Needs to exist before ping's lambda, which captures it by reference and so sees the value
    // assigned later.
    std::function<RValue(std::vector<RValue>)> pong;
    std::function<RValue(std::vector<RValue>)> ping = [&](std::vector<RValue> __args)->RValue {
        RValue n = r_bind(__args, 0, RValue::null());
        if (r_truth(r_call("relational", "__binary_<=", {n, RValue((double)0)}))) {
            return RValue((double)0);
        }
        // The left operand is bound before the recursive call, which keeps evaluation left to
        // right. The lambda runs at once and returns the sum.
        return [&]() -> RValue { RValue __zdo_left_1 = RValue((double)1); RValue __zdo_right_2 = pong({r_call("arithmetic", "__binary_-", {n, RValue((double)1)})}); return r_call("arithmetic", "__binary_+", {__zdo_left_1, __zdo_right_2}); }();
        return RValue::null();
    };
    pong = [&](std::vector<RValue> __args)->RValue {
        RValue n = r_bind(__args, 0, RValue::null());
        if (r_truth(r_call("relational", "__binary_<=", {n, RValue((double)0)}))) {
            return RValue((double)0);
        }
        // Adds 2 where ping adds 1, then hands n - 1 back to ping.
        return [&]() -> RValue { RValue __zdo_left_3 = RValue((double)2); RValue __zdo_right_4 = ping({r_call("arithmetic", "__binary_-", {n, RValue((double)1)})}); return r_call("arithmetic", "__binary_+", {__zdo_left_3, __zdo_right_4}); }();
        return RValue::null();
    };
    // The steps add 1, 2, 1, 2 and 1 for a total of 7.
    r_call("runtime", "print", {ping({RValue((double)5)})});
    r_call("runtime", "print", {pong({RValue((double)4)})});
    return 0;
}
