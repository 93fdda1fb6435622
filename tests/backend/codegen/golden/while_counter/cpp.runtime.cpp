<<prelude>>

int main() {
    auto i = RValue((double)0);
    while (r_truth(r_call("relational", "__binary_<", {i, RValue((double)3)}))) {
        // The result must be assigned back, because the loop condition reads i again.
        i = r_call("arithmetic", "__binary_+", {i, RValue((double)1)});
    }
    r_call("runtime", "print", {i});
    return 0;
}
