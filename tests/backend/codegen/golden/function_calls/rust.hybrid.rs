
fn main() {
    let mut add = |a: f64, b: f64| {
        return (a + b);
    };
    println!("{:?}", { let __zdo_arg_1 = 1.0; let __zdo_arg_2 = 2.0; (__zdo_arg_1.clone() + __zdo_arg_2.clone()) });
    println!("{:?}", { let __zdo_arg_3 = 3.0; let __zdo_arg_4 = 4.0; (__zdo_arg_3.clone() + __zdo_arg_4.clone()) });
}
