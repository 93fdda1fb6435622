
fn main() {
    let mut x = 2.0;
    let mut y = (x.clone() * 3.0);
    println!("{:?}", ((y.clone()) as i64));
}
