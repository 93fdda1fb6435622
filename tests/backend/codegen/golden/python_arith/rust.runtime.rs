<<prelude>>

fn main() {
    let mut x = RValue::Num(2.0);
    let mut y = r_call("arithmetic", "__binary_*", vec![x.clone(), RValue::Num(3.0)]);
    r_call("runtime", "print", vec![y.clone()]);
}
