<<prelude>>

fn main() {
    let mut s = RValue::Num(3.0);
    {
        let mut __zdo_switch_1 = s.clone();
        if ((r_truth(&r_call("relational", "__binary_==", vec![__zdo_switch_1.clone(), RValue::Num(1.0)])))) {
            r_call("runtime", "print", vec![RValue::Num(1.0)]);
        }
        else if ((r_truth(&r_call("relational", "__binary_==", vec![__zdo_switch_1.clone(), RValue::Num(2.0)]))) || (r_truth(&r_call("relational", "__binary_==", vec![__zdo_switch_1.clone(), RValue::Num(3.0)])))) {
            r_call("runtime", "print", vec![RValue::Num(2.0)]);
        }
        else {
            r_call("runtime", "print", vec![RValue::Num(0.0)]);
        }
    }
}
