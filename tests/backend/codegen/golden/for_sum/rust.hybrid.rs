
fn main() {
    let mut v = vec![1.0, 2.0, 3.0];
    let mut s = 0.0;
    for x in v.clone() {
        s = (s.clone() + x.clone());
    }
    println!("{:?}", s.clone());
}
