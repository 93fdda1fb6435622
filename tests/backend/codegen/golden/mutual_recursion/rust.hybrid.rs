
fn main() {
    fn ping(n: f64) -> f64 {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (1.0 + pong((n - 1.0)));
    }
    fn pong(n: f64) -> f64 {
        if ((n <= 0.0)) {
            return 0.0;
        }
        return (2.0 + ping((n - 1.0)));
    }
    println!("{:?}", ping(5.0));
    println!("{:?}", pong(4.0));
}
