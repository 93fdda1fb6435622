<<prelude>>
static RValue total(RValue* __args, size_t __count);

static RValue total(RValue* __args, size_t __count) {
    /* The count guards the read, so a call without arguments sees null instead of reading past the
       array. */
    RValue n = __count > 0 ? __args[0] : r_null();
    (void)n;
    RValue s = r_num((double)0);
    RValue i = r_num((double)0);
    while (r_truth(r_call("relational", "__binary_<", (RValue[]){i, n}, 2))) {
        i = r_call("arithmetic", "__binary_+", (RValue[]){i, r_num((double)1)}, 2);
        /* i was raised first, so n = 4 adds 1, 2, 3 and 4 for 10. */
        s = r_call("arithmetic", "__binary_+", (RValue[]){s, i}, 2);
    }
    return s;
    return r_null();
}

int main(void) {
    r_call("runtime", "print", (RValue[]){total((RValue[]){r_num((double)4)}, 1)}, 1);
    return 0;
}
