<<prelude>>

int main() {
    auto s = RValue((double)3);
    {
        // The subject is copied once, so each test below compares the same value.
        auto __zdo_switch_1 = s;
        if ((r_truth(r_call("relational", "__binary_==", {__zdo_switch_1, RValue((double)1)})))) {
            r_call("runtime", "print", {RValue((double)1)});
        }
        else if ((r_truth(r_call("relational", "__binary_==", {__zdo_switch_1, RValue((double)2)}))) || (r_truth(r_call("relational", "__binary_==", {__zdo_switch_1, RValue((double)3)})))) {
            // Reached for 2 or 3; s = 3 fails the tests for 1 and 2 and matches the third.
            r_call("runtime", "print", {RValue((double)2)});
        }
        else {
            r_call("runtime", "print", {RValue((double)0)});
        }
    }
    return 0;
}
