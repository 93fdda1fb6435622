fn add(a: i32, b: i32) -> i32 {
    return a + b;
}

fn main() {
    let x = 10;
    let y = x * 2 + 1;
    if x > 5 {
        println!("big");
    } else if x > 2 {
        println!("medium");
    } else {
        println!("small");
    }
    let mut i = 0;
    while i < 3 {
        i += 1;
    }
    for k in 0..3 {
        println!("{}", k);
    }
    let items = vec![1, 2, 3];
    for item in items.iter() {
        println!("{}", item);
    }
    println!("{}", items[0]);
    println!("{}", add(x, y));
    let (mut p, q) = (5, 2);
    p += q;
    println!("{} {}", p, q);
    let r = (p - 9) / q;
    let pair: Vec<i64> = vec![p, q];
    let big = if p > q { p } else { q };
    println!("{}", if big > 3 { "big" } else { "small" });
}
