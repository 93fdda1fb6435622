<<prelude>>

fn main() {
    fn fact(__args: Vec<RValue>) -> RValue {
        let mut n = r_bind(&__args, 0, RValue::Null);
        if (r_truth(&r_call("relational", "__binary_<=", vec![n.clone(), RValue::Num(1.0)]))) {
            return RValue::Num(1.0);
        }
        return { let __zdo_left_1 = n.clone(); let __zdo_right_2 = fact(vec![r_call("arithmetic", "__binary_-", vec![n.clone(), RValue::Num(1.0)])]); r_call("arithmetic", "__binary_*", vec![__zdo_left_1, __zdo_right_2]) };
        RValue::Null
    }
    r_call("runtime", "print", vec![fact(vec![RValue::Num(5.0)])]);
    r_call("runtime", "print", vec![fact(vec![RValue::Num(10.0)])]);
}
