<<prelude>>
static RValue add(RValue* __args, size_t __count);

static RValue add(RValue* __args, size_t __count) {
    RValue a = __count > 0 ? __args[0] : r_null();
    (void)a;
    RValue b = __count > 1 ? __args[1] : r_null();
    (void)b;
    return r_call("arithmetic", "__binary_+", (RValue[]){a, b}, 2);
    return r_null();
}

/* Separate declarations make the arguments evaluate left to right, an order C does not promise
   inside one argument or initializer list. */
static RValue __zdo_bind_3(void) { RValue __zdo_arg_1 = r_num((double)1); RValue __zdo_arg_2 = r_num((double)2); return r_call("arithmetic", "__binary_+", (RValue[]){__zdo_arg_1, __zdo_arg_2}, 2); }
static RValue __zdo_bind_6(void) { RValue __zdo_arg_4 = r_num((double)3); RValue __zdo_arg_5 = r_num((double)4); return r_call("arithmetic", "__binary_+", (RValue[]){__zdo_arg_4, __zdo_arg_5}, 2); }
int main(void) {
    /* The helper has already done the addition, so print gets one finished value, 3, and its count
       is 1. */
    r_call("runtime", "print", (RValue[]){__zdo_bind_3()}, 1);
    r_call("runtime", "print", (RValue[]){__zdo_bind_6()}, 1);
    return 0;
}
