<<prelude>>

fn main() {
    let mut i = RValue::Num(0.0);
    while (r_truth(&r_call("relational", "__binary_<", vec![i.clone(), RValue::Num(3.0)]))) {
        i = r_call("arithmetic", "__binary_+", vec![i.clone(), RValue::Num(1.0)]);
    }
    r_call("runtime", "print", vec![i.clone()]);
}
