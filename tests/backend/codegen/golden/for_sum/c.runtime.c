<<prelude>>

int main(void) {
    RValue v = r_call("runtime", "c", (RValue[]){r_num((double)1), r_num((double)2), r_num((double)3)}, 3);
    RValue s = r_num((double)0);
    /* Copied before the loop, so the length and element pointer stay those of the starting v even
       if v is reassigned. */
    RValue __sequence_1 = v;
    for (size_t __index_1 = 0; __index_1 < __sequence_1.len; ++__index_1) {
        RValue x = __sequence_1.v[__index_1];
        s = r_call("arithmetic", "__binary_+", (RValue[]){s, x}, 2);
    }
    r_call("runtime", "print", (RValue[]){s}, 1);
    return 0;
}
