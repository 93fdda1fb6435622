<<prelude>>
fn uast_joined_digits(v: RValue) -> RValue {
    let x = match &v {
        RValue::Num(x) => *x,
        RValue::Vec(items) if items.len() == 1 && matches!(items[0], RValue::Num(_)) => match items[0] {
            RValue::Num(x) => x,
            _ => 0.0,
        },
        _ => return v,
    };
    if !(x.abs() < 9.2e18) {
        return v;
    }
    RValue::Str((x as i64).to_string())
}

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

fn uast_joined_float(v: RValue) -> RValue {
    let x = match &v {
        RValue::Num(x) => *x,
        RValue::Vec(items) if items.len() == 1 && matches!(items[0], RValue::Num(_)) => match items[0] {
            RValue::Num(x) => x,
            _ => 0.0,
        },
        _ => return v,
    };
    RValue::Str(uast_py_float((x) as f64))
}

fn main() {
    let mut x = RValue::Num(2.0);
    let mut y = r_call("arithmetic", "__binary_+", vec![r_call("arithmetic", "__binary_*", vec![x.clone(), RValue::Num(3.0)]), RValue::Num(0.0)]);
    r_call("runtime", "print", vec![uast_joined_digits(y.clone())]);
    let mut d = RValue::Num(3.0);
    r_call("runtime", "print", vec![uast_joined_float(d.clone())]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_/", vec![x.clone(), RValue::Num(2.0)]))]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_/", vec![x.clone(), RValue::Num(3.0)]))]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_*", vec![d.clone(), RValue::Num(1e16)]))]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_/", vec![RValue::Num(1e-7), RValue::Num(2.0)]))]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_*", vec![r_call("arithmetic", "__binary_*", vec![RValue::Num(-1.0), d.clone()]), RValue::Num(0.0)]))]);
    let mut big = r_call("arithmetic", "__binary_*", vec![RValue::Num(1e308), RValue::Num(10.0)]);
    r_call("runtime", "print", vec![uast_joined_float(big.clone())]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_-", vec![big.clone(), big.clone()]))]);
    r_call("runtime", "print", vec![uast_joined_float(r_call("arithmetic", "__binary_/", vec![d.clone(), RValue::Num(8.0)]))]);
    r_call("runtime", "print", vec![uast_joined_digits(r_call("arithmetic", "__binary_+", vec![r_call("arithmetic", "__binary_*", vec![y.clone(), RValue::Num(1000000.0)]), RValue::Num(0.0)]))]);
}
