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
    let word: String = String::from("ab");
    let copied: String = word.clone();
    println!("{}", format!("{}{}", copied, word.clone()));
    let xs: Vec<i64> = vec![4, 9, 16];
    let n: i64 = xs.len() as i64;
    println!("{}", xs[(n - 2) as usize] - n);
}
