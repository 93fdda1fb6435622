fn twice(v: i32) -> i32 { v * 2 }

fn main() {
    let a = 17;
    println!("{}", twice(a) % 5);
    println!("{}", twice(-a) % 5);
    let r = (a - twice(3)) % (twice(2) - 1);
    println!("{}", r);
}
