<<prelude>>

fn main() {
    let mut total = |__args: Vec<RValue>| -> RValue {
        let mut n = r_bind(&__args, 0, RValue::Null);
        let mut s = RValue::Num(0.0);
        let mut i = RValue::Num(0.0);
        while (r_truth(&r_call("relational", "__binary_<", vec![i.clone(), n.clone()]))) {
            i = r_call("arithmetic", "__binary_+", vec![i.clone(), RValue::Num(1.0)]);
            s = r_call("arithmetic", "__binary_+", vec![s.clone(), i.clone()]);
        }
        return s.clone();
        RValue::Null
    };
    r_call("runtime", "print", vec![total(vec![RValue::Num(4.0)])]);
}
