
fn main() {
    let mut x = 4.0;
    print!("{}", "x=".to_string());
    print!("{}", x.clone());
    print!("{}", "\n".to_string());
    print!("{} {} {}", "sum".to_string(), (x.clone() + 2.5), "\n".to_string());
}
