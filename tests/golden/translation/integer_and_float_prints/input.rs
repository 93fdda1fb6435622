fn main() {
    let mut total: i64 = 0;
    for i in 1..4 {
        total = total + i * 4194025;
        println!("{}", i);
    }
    println!("{}", total);
    let x: f64 = 3.0;
    println!("{}", x);
    println!("{}", x / 4.0);
    println!("{}", x * 5000000.0);
    println!("{}", x / 4000.0);
}
