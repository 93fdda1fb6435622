
fn main() {
    let mut total = |n: f64| {
        let mut s = 0.0;
        let mut i = 0.0;
        while ((i.clone() < n)) {
            i = (i.clone() + 1.0);
            s = (s.clone() + i.clone());
        }
        return s.clone();
    };
    println!("{:?}", total(4.0));
}
