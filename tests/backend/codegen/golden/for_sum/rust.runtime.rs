<<prelude>>

fn main() {
    let mut v = r_call("runtime", "c", vec![RValue::Num(1.0), RValue::Num(2.0), RValue::Num(3.0)]);
    let mut s = RValue::Num(0.0);
    for x in r_iter(v.clone()) {
        s = r_call("arithmetic", "__binary_+", vec![s.clone(), x.clone()]);
    }
    r_call("runtime", "print", vec![s.clone()]);
}
