<<prelude>>

fn main() {
    let mut n = RValue::Num(7.0);
    let mut s = r_call("character", "paste0", vec![RValue::Str("n=".to_string()), n.clone(), RValue::Str(" half=".to_string()), r_call("arithmetic", "__binary_/", vec![n.clone(), RValue::Num(2.0)])]);
    r_call("runtime", "print", vec![s.clone()]);
    r_call("runtime", "print", vec![r_call("character", "paste0", vec![s.clone(), RValue::Str("!".to_string()), s.clone()])]);
}
