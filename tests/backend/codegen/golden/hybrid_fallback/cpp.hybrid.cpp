<<prelude>>
static double uast_sum_f64(const std::vector<double>& v) { double s=0; for (double x : v) s += x; return s; }

int main() {
    auto x = 4.0;
    auto y = (x * 2.0);
    uast_print(y);
    auto m = r_call("reduction", "max", {RValue((double)3), RValue((double)7)});
    uast_print(m);
    RValue v = std::vector<RValue>{1.0, 2.0, 3.0};
    uast_print(uast_sum_f64(v));
    uast_print((x + y));
    return 0;
}
