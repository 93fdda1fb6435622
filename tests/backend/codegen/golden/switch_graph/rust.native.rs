
fn main() {
    let mut s = 3.0;
    {
        let mut __zdo_switch_1 = s.clone();
        if ((__zdo_switch_1 == 1.0)) {
            println!("{:?}", 1.0);
        }
        else if ((__zdo_switch_1 == 2.0) || (__zdo_switch_1 == 3.0)) {
            println!("{:?}", 2.0);
        }
        else {
            println!("{:?}", 0.0);
        }
    }
}
