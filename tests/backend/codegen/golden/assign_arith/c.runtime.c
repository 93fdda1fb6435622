<<prelude>>

int main(void) {
    RValue x = r_num((double)10);
    RValue y = r_num((double)4);
    /* The inner sum is the left operand, so this is (10 + 4) / 4, or 3.5. Each count must match
       its array's length. */
    RValue z = r_call("arithmetic", "__binary_/", (RValue[]){r_call("arithmetic", "__binary_+", (RValue[]){x, y}, 2), y}, 2);
    r_call("runtime", "print", (RValue[]){z}, 1);
    RValue w = r_call("arithmetic", "__binary_-", (RValue[]){r_call("arithmetic", "__binary_*", (RValue[]){x, y}, 2), r_num((double)3)}, 2);
    r_call("runtime", "print", (RValue[]){w}, 1);
    return 0;
}
