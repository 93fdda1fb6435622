
fn main() {
}
