
fn main() {
    let mut n = 7.0;
    let mut s = format!("{}{}{}{}", "n=".to_string(), n.clone(), " half=".to_string(), (n.clone() / 2.0));
    println!("{}", format!("{}", s.clone()));
    println!("{}", format!("{}{}{}", s.clone(), "!".to_string(), s.clone()));
}
