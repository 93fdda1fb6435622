<<prelude>>

fn main() {
    let mut add = |__args: Vec<RValue>| -> RValue {
        let mut a = r_bind(&__args, 0, RValue::Null);
        let mut b = r_bind(&__args, 1, RValue::Null);
        return r_call("arithmetic", "__binary_+", vec![a.clone(), b.clone()]);
        RValue::Null
    };
    r_call("runtime", "print", vec![{ let __zdo_arg_1 = RValue::Num(1.0); let __zdo_arg_2 = RValue::Num(2.0); r_call("arithmetic", "__binary_+", vec![__zdo_arg_1.clone(), __zdo_arg_2.clone()]) }]);
    r_call("runtime", "print", vec![{ let __zdo_arg_3 = RValue::Num(3.0); let __zdo_arg_4 = RValue::Num(4.0); r_call("arithmetic", "__binary_+", vec![__zdo_arg_3.clone(), __zdo_arg_4.clone()]) }]);
}
