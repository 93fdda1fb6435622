fn uast_py_float(v: f64) -> String {
    if v.is_nan() { return "nan".to_string(); }
    if v.is_infinite() { return (if v > 0.0 { "inf" } else { "-inf" }).to_string(); }
    let d = format!("{:?}", v);
    match d.split_once('e') {
        Some((m, e)) => {
            let e: i32 = e.parse().unwrap_or(0);
            format!("{}e{}{:02}", m, if e < 0 { '-' } else { '+' }, e.abs())
        }
        None => d,
    }
}

fn main() {
    let mut x = 2.0;
    let mut y = ((x.clone() * 3.0) + 0.0);
    println!("{:?}", ((y.clone()) as i64));
    let mut d = 3.0;
    println!("{}", uast_py_float((d.clone()) as f64));
    println!("{}", uast_py_float(((x.clone() / 2.0)) as f64));
    println!("{}", uast_py_float(((x.clone() / 3.0)) as f64));
    println!("{}", uast_py_float(((d.clone() * 1e16)) as f64));
    println!("{}", uast_py_float(((1e-7 / 2.0)) as f64));
    println!("{}", uast_py_float((((-d.clone()) * 0.0)) as f64));
    let mut big = (1e308 * 10.0);
    println!("{}", uast_py_float((big.clone()) as f64));
    println!("{}", uast_py_float(((big.clone() - big.clone())) as f64));
    println!("{}", uast_py_float(((d.clone() / 8.0)) as f64));
    println!("{:?}", ((((y.clone() * 1000000.0) + 0.0)) as i64));
}
