<<prelude>>
fn uast_sum_f64(v: &Vec<f64>) -> f64 { v.iter().copied().sum() }

fn main() {
    let mut x = RValue::Num(4.0);
    let mut y = r_call("arithmetic", "__binary_*", vec![x.clone(), RValue::Num(2.0)]);
    r_call("runtime", "print", vec![y.clone()]);
    let mut m = r_call("reduction", "max", vec![r_call("runtime", "c", vec![x.clone(), RValue::Num(7.0)])]);
    r_call("runtime", "print", vec![m.clone()]);
    let mut v = vec![1.0, 2.0, 3.0];
    println!("{:?}", uast_sum_f64(&v.clone()));
    r_call("runtime", "print", vec![r_call("arithmetic", "__binary_+", vec![x.clone(), y.clone()])]);
}
