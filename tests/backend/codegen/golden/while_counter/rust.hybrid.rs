
fn main() {
    let mut i = 0.0;
    while ((i.clone() < 3.0)) {
        i = (i.clone() + 1.0);
    }
    println!("{:?}", i.clone());
}
