<<prelude>>

int main(void) {
    RValue x = r_num((double)2);
    RValue y = r_call("arithmetic", "__binary_*", (RValue[]){x, r_num((double)3)}, 2);
    r_call("runtime", "print", (RValue[]){y}, 1);
    return 0;
}
