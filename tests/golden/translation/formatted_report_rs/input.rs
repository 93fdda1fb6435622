fn main() {
    let mut total = 0.0;
    let mut count = 0;
    let mut k = 0.0;
    println!("{:<8}|{:>6}|{:>10}", "item", "qty", "price");
    for i in 1..5 {
        k = k + 1.0;
        let price = k * 2.75 + 0.125;
        total = total + price * k;
        count = count + i;
        println!("{:<8}|{:>6}|{:>10.2}", i, i * 3, price);
    }
    println!("total {:.2} over {} items", total, count);
    println!("[{:>5}] [{:<5}] [{:08.3}] [{:+.1}] {:x} {:X}", 42, 42, 3.14159, 0.25, 255, 255);
}
