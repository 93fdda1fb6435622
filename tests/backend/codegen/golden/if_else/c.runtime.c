<<prelude>>

int main(void) {
    RValue x = r_num((double)3);
    /* The comparison returns an RValue, which a C if cannot test, so r_truth converts it first. */
    if (r_truth(r_call("relational", "__binary_>", (RValue[]){x, r_num((double)5)}, 2))) {
        r_call("runtime", "print", (RValue[]){r_str("big")}, 1);
    }
    else {
        /* Evaluated only after the first test fails. */
        if (r_truth(r_call("relational", "__binary_>", (RValue[]){x, r_num((double)2)}, 2))) {
            r_call("runtime", "print", (RValue[]){r_str("medium")}, 1);
        }
        else {
            r_call("runtime", "print", (RValue[]){r_str("small")}, 1);
        }
    }
    return 0;
}
