<<prelude>>

fn main() {
    let mut x = RValue::Num(3.0);
    if (r_truth(&r_call("relational", "__binary_>", vec![x.clone(), RValue::Num(5.0)]))) {
        r_call("runtime", "print", vec![RValue::Str("big".to_string())]);
    }
    else {
        if (r_truth(&r_call("relational", "__binary_>", vec![x.clone(), RValue::Num(2.0)]))) {
            r_call("runtime", "print", vec![RValue::Str("medium".to_string())]);
        }
        else {
            r_call("runtime", "print", vec![RValue::Str("small".to_string())]);
        }
    }
}
