fn uast_r_digits(x: f64) -> String {
    if x.is_nan() { return "NaN".to_string(); }
    if x.is_infinite() { return (if x > 0.0 { "Inf" } else { "-Inf" }).to_string(); }
    if x == 0.0 { return "0".to_string(); }
    let sci = format!("{:.6e}", x.abs());
    let (mantissa, exponent) = sci.split_at(sci.find('e').unwrap());
    let e: i32 = exponent[1..].parse().unwrap();
    let digits: String = mantissa.chars().filter(|c| *c != '.').collect();
    let digits = digits.trim_end_matches('0');
    let nsig = digits.len().max(1) as i32;
    let rgt = (nsig - e - 1).max(0);
    let fixed = (if e >= 0 { e + 1 } else { 1 }) + (if rgt > 0 { rgt + 1 } else { 0 });
    let width = (if nsig > 1 { nsig + 1 } else { 1 }) + (if e >= 100 || e <= -100 { 5 } else { 4 });
    let sign = if x < 0.0 { "-" } else { "" };
    if fixed <= width { return format!("{}{:.*}", sign, rgt as usize, x.abs()); }
    let point = if nsig > 1 { format!(".{}", &digits[1..nsig as usize]) } else { String::new() };
    format!("{}{}{}e{}{:02}", sign, &digits[..1], point, if e < 0 { "-" } else { "+" }, e.abs())
}

fn main() {
    let mut add = |a: f64, b: f64| {
        return (a + b);
    };
    println!("{}", uast_r_digits(({ let __zdo_arg_1 = 1.0; let __zdo_arg_2 = 2.0; (__zdo_arg_1.clone() + __zdo_arg_2.clone()) }) as f64));
    println!("{}", uast_r_digits(({ let __zdo_arg_3 = 3.0; let __zdo_arg_4 = 4.0; (__zdo_arg_3.clone() + __zdo_arg_4.clone()) }) as f64));
}
