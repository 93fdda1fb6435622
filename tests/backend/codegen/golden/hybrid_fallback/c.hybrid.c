<<prelude>>
static double uast_sum_f64(const double* v, size_t n) { double s=0; for(size_t i=0;i<n;++i) s+=v[i]; return s; }

int main(void) {
    double x = 4;
    double y = (x * 2);
    printf("%g\n", (double)(y));
    RValue m = r_call("reduction", "max", (RValue[]){r_num((double)3), r_num((double)7)}, 2);
    printf("%g\n", (double)(m));
    double v[] = {1, 2, 3};
    printf("%g\n", (double)(uast_sum_f64(v, sizeof(v)/sizeof(double))));
    printf("%g\n", (double)((x + y)));
    return 0;
}
