fn main() {
    let mut xs: Vec<i64> = Vec::new();
    for i in 1..=4 {
        xs.push(i * 10);
    }
    println!("{}", xs.len());
    println!("{}", xs[2]);
    let ys = vec![1, 2, 3];
    let mut total = 0;
    for k in 0..ys.len() {
        total += ys[k];
    }
    println!("{}", total);
    println!("{}", xs[0] + xs[3]);
}
