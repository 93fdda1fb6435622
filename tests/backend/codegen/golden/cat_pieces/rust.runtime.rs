<<prelude>>

fn main() {
    let mut x = RValue::Num(4.0);
    r_call("runtime", "cat", vec![RValue::Str("x=".to_string())]);
    r_call("runtime", "cat", vec![x.clone()]);
    r_call("runtime", "cat", vec![RValue::Str("\n".to_string())]);
    r_call("runtime", "cat", vec![RValue::Str("sum".to_string()), r_call("arithmetic", "__binary_+", vec![x.clone(), RValue::Num(2.5)]), RValue::Str("\n".to_string())]);
}
