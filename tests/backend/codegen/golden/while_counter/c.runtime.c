<<prelude>>

int main(void) {
    RValue i = r_num((double)0);
    /* The comparison yields an RValue, so r_truth has to turn it into a C condition. */
    while (r_truth(r_call("relational", "__binary_<", (RValue[]){i, r_num((double)3)}, 2))) {
        i = r_call("arithmetic", "__binary_+", (RValue[]){i, r_num((double)1)}, 2);
    }
    r_call("runtime", "print", (RValue[]){i}, 1);
    return 0;
}
