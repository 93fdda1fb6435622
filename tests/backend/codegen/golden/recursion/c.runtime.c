<<prelude>>
static RValue fact(RValue* __args, size_t __count);

/* Stores n before making the recursive call, then multiplies the two. C doesn't fix the order of
   evaluation inside an initializer list, so the two locals do. */
static RValue __zdo_bind_3(RValue n) { RValue __zdo_left_1 = n; RValue __zdo_right_2 = fact((RValue[]){r_call("arithmetic", "__binary_-", (RValue[]){n, r_num((double)1)}, 2)}, 1); return r_call("arithmetic", "__binary_*", (RValue[]){__zdo_left_1, __zdo_right_2}, 2); }
static RValue fact(RValue* __args, size_t __count) {
    /* A call without arguments binds null instead of reading past the array. */
    RValue n = __count > 0 ? __args[0] : r_null();
    (void)n;
    if (r_truth(r_call("relational", "__binary_<=", (RValue[]){n, r_num((double)1)}, 2))) {
        return r_num((double)1);
    }
    return __zdo_bind_3(n);
    return r_null();
}

int main(void) {
    r_call("runtime", "print", (RValue[]){fact((RValue[]){r_num((double)5)}, 1)}, 1);
    r_call("runtime", "print", (RValue[]){fact((RValue[]){r_num((double)10)}, 1)}, 1);
    return 0;
}
