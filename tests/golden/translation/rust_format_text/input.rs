fn describe(x: f64, n: i64) -> String {
    format!("{}: {:.3}", n, x)
}

fn main() {
    let label = format!("{}-{}", "a", 2);
    println!("{}", label);
    println!("{}", describe(2.0 / 3.0, 4));
    let pad = format!("[{:>6.2}]", 3.14159);
    println!("{}", pad);
    let twice = format!("{}{}", format!("{:.1}", 1.25), "!");
    println!("{}", twice);
}
