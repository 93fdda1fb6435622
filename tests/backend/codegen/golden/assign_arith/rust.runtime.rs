<<prelude>>

fn main() {
    let mut x = RValue::Num(10.0);
    let mut y = RValue::Num(4.0);
    let mut z = r_call("arithmetic", "__binary_/", vec![r_call("arithmetic", "__binary_+", vec![x.clone(), y.clone()]), y.clone()]);
    r_call("runtime", "print", vec![z.clone()]);
    let mut w = r_call("arithmetic", "__binary_-", vec![r_call("arithmetic", "__binary_*", vec![x.clone(), y.clone()]), RValue::Num(3.0)]);
    r_call("runtime", "print", vec![w.clone()]);
}
