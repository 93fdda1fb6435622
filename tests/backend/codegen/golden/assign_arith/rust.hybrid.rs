
fn main() {
    let mut x = 10.0;
    let mut y = 4.0;
    let mut z = ((x.clone() + y.clone()) / y.clone());
    println!("{:?}", z.clone());
    let mut w = ((x.clone() * y.clone()) - 3.0);
    println!("{:?}", w.clone());
}
