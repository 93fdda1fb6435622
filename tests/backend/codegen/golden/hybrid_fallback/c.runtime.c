<<prelude>>

int main(void) {
    RValue x = r_num((double)4);
    RValue y = r_call("arithmetic", "__binary_*", (RValue[]){x, r_num((double)2)}, 2);
    r_call("runtime", "print", (RValue[]){y}, 1);
    /* max takes one argument, the vector joining 4 and 7, so its count is 1 while the inner count
       is 2. */
    RValue m = r_call("reduction", "max", (RValue[]){r_call("runtime", "c", (RValue[]){x, r_num((double)7)}, 2)}, 1);
    r_call("runtime", "print", (RValue[]){m}, 1);
    RValue v = r_call("runtime", "c", (RValue[]){r_num((double)1), r_num((double)2), r_num((double)3)}, 3);
    r_call("runtime", "print", (RValue[]){r_call("reduction", "sum", (RValue[]){v}, 1)}, 1);
    /* Reads the stored y, so this is 4 + 8, or 12, with no second multiplication. */
    r_call("runtime", "print", (RValue[]){r_call("arithmetic", "__binary_+", (RValue[]){x, y}, 2)}, 1);
    return 0;
}
