<<prelude>>

int main() {
    std::function<RValue(std::vector<RValue>)> total = [&](std::vector<RValue> __args)->RValue {
        RValue n = r_bind(__args, 0, RValue::null());
        auto s = RValue((double)0);
        auto i = RValue((double)0);
        // The comparison yields an RValue, so r_truth turns it into a condition. With n = 0 the
        // body does not run and 0 is returned.
        while (r_truth(r_call("relational", "__binary_<", {i, n}))) {
            i = r_call("arithmetic", "__binary_+", {i, RValue((double)1)});
            // Uses the raised i, so n itself is the last term.
            s = r_call("arithmetic", "__binary_+", {s, i});
        }
        return s;
        return RValue::null();
    };
    r_call("runtime", "print", {total({RValue((double)4)})});
    return 0;
}
