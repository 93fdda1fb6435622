<<prelude>>

int main() {
    auto x = RValue((double)3);
    if (r_truth(r_call("relational", "__binary_>", {x, RValue((double)5)}))) {
        r_call("runtime", "print", {RValue("big")});
    }
    else {
        // Nesting means this comparison is made only after the first fails: 3 is not above 5 but
        // is above 2, giving medium.
        if (r_truth(r_call("relational", "__binary_>", {x, RValue((double)2)}))) {
            r_call("runtime", "print", {RValue("medium")});
        }
        else {
            r_call("runtime", "print", {RValue("small")});
        }
    }
    return 0;
}
