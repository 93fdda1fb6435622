<<prelude>>

int main(void) {
    RValue x = r_num((double)4);
    r_call("runtime", "cat", (RValue[]){r_str("x=")}, 1);
    r_call("runtime", "cat", (RValue[]){x}, 1);
    r_call("runtime", "cat", (RValue[]){r_str("\n")}, 1);
    /* One call carries all three pieces, so the count is 3; the sum is worked out before cat runs. */
    r_call("runtime", "cat", (RValue[]){r_str("sum"), r_call("arithmetic", "__binary_+", (RValue[]){x, r_num((double)2.5)}, 2), r_str("\n")}, 3);
    return 0;
}
