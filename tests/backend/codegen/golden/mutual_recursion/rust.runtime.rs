<<prelude>>

fn main() {
    fn ping(__args: Vec<RValue>) -> RValue {
        let mut n = r_bind(&__args, 0, RValue::Null);
        if (r_truth(&r_call("relational", "__binary_<=", vec![n.clone(), RValue::Num(0.0)]))) {
            return RValue::Num(0.0);
        }
        return { let __zdo_left_1 = RValue::Num(1.0); let __zdo_right_2 = pong(vec![r_call("arithmetic", "__binary_-", vec![n.clone(), RValue::Num(1.0)])]); r_call("arithmetic", "__binary_+", vec![__zdo_left_1, __zdo_right_2]) };
        RValue::Null
    }
    fn pong(__args: Vec<RValue>) -> RValue {
        let mut n = r_bind(&__args, 0, RValue::Null);
        if (r_truth(&r_call("relational", "__binary_<=", vec![n.clone(), RValue::Num(0.0)]))) {
            return RValue::Num(0.0);
        }
        return { let __zdo_left_3 = RValue::Num(2.0); let __zdo_right_4 = ping(vec![r_call("arithmetic", "__binary_-", vec![n.clone(), RValue::Num(1.0)])]); r_call("arithmetic", "__binary_+", vec![__zdo_left_3, __zdo_right_4]) };
        RValue::Null
    }
    r_call("runtime", "print", vec![ping(vec![RValue::Num(5.0)])]);
    r_call("runtime", "print", vec![pong(vec![RValue::Num(4.0)])]);
}
