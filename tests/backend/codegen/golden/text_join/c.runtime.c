<<prelude>>

int main(void) {
    RValue n = r_num((double)7);
    RValue s = r_call("character", "paste0", (RValue[]){r_str("n="), n, r_str(" half="), r_call("arithmetic", "__binary_/", (RValue[]){n, r_num((double)2.0)}, 2)}, 4);
    r_call("runtime", "print", (RValue[]){s}, 1);
    r_call("runtime", "print", (RValue[]){r_call("character", "paste0", (RValue[]){s, r_str("!"), s}, 3)}, 1);
    return 0;
}
