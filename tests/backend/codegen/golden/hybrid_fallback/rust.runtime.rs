<<prelude>>

fn main() {
    let mut x = RValue::Num(4.0);
    let mut y = r_call("arithmetic", "__binary_*", vec![x.clone(), RValue::Num(2.0)]);
    r_call("runtime", "print", vec![y.clone()]);
    let mut m = r_call("reduction", "max", vec![r_call("runtime", "c", vec![x.clone(), RValue::Num(7.0)])]);
    r_call("runtime", "print", vec![m.clone()]);
    let mut v = r_call("runtime", "c", vec![RValue::Num(1.0), RValue::Num(2.0), RValue::Num(3.0)]);
    r_call("runtime", "print", vec![r_call("reduction", "sum", vec![v.clone()])]);
    r_call("runtime", "print", vec![r_call("arithmetic", "__binary_+", vec![x.clone(), y.clone()])]);
}
