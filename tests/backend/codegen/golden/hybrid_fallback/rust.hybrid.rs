<<prelude>>
fn uast_sum_f64(v: &Vec<f64>) -> f64 { v.iter().copied().sum() }

fn main() {
    let mut x = 4.0;
    let mut y = (x.clone() * 2.0);
    println!("{:?}", y.clone());
    let mut m = r_call("reduction", "max", vec![RValue::Num(3.0), RValue::Num(7.0)]);
    println!("{:?}", m.clone());
    let mut v = vec![1.0, 2.0, 3.0];
    println!("{:?}", uast_sum_f64(&v.clone()));
    println!("{:?}", (x.clone() + y.clone()));
}
