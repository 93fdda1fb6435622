<<prelude>>
static double uast_sum_f64(const double* v, size_t n) { double s=0; for(size_t i=0;i<n;++i) s+=v[i]; return s; }

int main(void) {
    RValue x = r_num((double)4);
    RValue y = r_call("arithmetic", "__binary_*", (RValue[]){x, r_num((double)2)}, 2);
    r_call("runtime", "print", (RValue[]){y}, 1);
    RValue m = r_call("reduction", "max", (RValue[]){r_call("runtime", "c", (RValue[]){x, r_num((double)7)}, 2)}, 1);
    r_call("runtime", "print", (RValue[]){m}, 1);
    double v[] = {1.0, 2.0, 3.0};
    printf("%g\n", (double)(uast_sum_f64(v, sizeof(v)/sizeof(double))));
    r_call("runtime", "print", (RValue[]){r_call("arithmetic", "__binary_+", (RValue[]){x, y}, 2)}, 1);
    return 0;
}
