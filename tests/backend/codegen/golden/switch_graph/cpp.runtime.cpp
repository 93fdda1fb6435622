<<prelude>>

int main() {
    auto s = RValue((double)3);
    {
        auto __zdo_switch_1 = s;
        if ((__zdo_switch_1 == RValue((double)1))) {
            r_call("runtime", "print", {RValue((double)1)});
        }
        else if ((__zdo_switch_1 == RValue((double)2)) || (__zdo_switch_1 == RValue((double)3))) {
            r_call("runtime", "print", {RValue((double)2)});
        }
        else {
            r_call("runtime", "print", {RValue((double)0)});
        }
    }
    return 0;
}
