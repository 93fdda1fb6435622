fn main() {
    let f: f32 = 0.1;
    println!("{}", f * 3.0);
    let g: f32 = 1.1;
    let h: f32 = g * g;
    println!("{}", h);
    println!("{}", f);
    let third: f32 = 1.0 / 3.0;
    println!("{}", third);
    let big: f32 = 16777216.0;
    println!("{}", big + 1.0);
    let d: f64 = 0.1;
    println!("{}", d * 3.0);
}
