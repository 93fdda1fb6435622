
fn main() {
    let mut x = 3.0;
    if ((x.clone() > 5.0)) {
        println!("{}", "big".to_string());
    }
    else {
        if ((x.clone() > 2.0)) {
            println!("{}", "medium".to_string());
        }
        else {
            println!("{}", "small".to_string());
        }
    }
}
