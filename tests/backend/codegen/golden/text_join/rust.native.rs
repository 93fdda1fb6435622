fn go_float_text(v: f64) -> String {
    if v.is_nan() {
        return "NaN".to_string();
    }
    if v.is_infinite() {
        return (if v > 0.0 { "+Inf" } else { "-Inf" }).to_string();
    }
    if v == 0.0 {
        return (if v.is_sign_negative() { "-0" } else { "0" }).to_string();
    }
    let s = format!("{:e}", v.abs());
    let (mantissa, power) = s.split_once('e').unwrap();
    let exp: i64 = power.parse().unwrap();
    let mut digits: String = mantissa.chars().filter(|c| *c != '.').collect();
    while digits.len() > 1 && digits.ends_with('0') {
        digits.pop();
    }
    let n = digits.len() as i64;
    let sign = if v < 0.0 { "-" } else { "" };
    if exp < -4 || exp >= 6 {
        let head = if n > 1 { format!("{}.{}", &digits[..1], &digits[1..]) } else { digits.clone() };
        return format!("{}{}e{}{:02}", sign, head, if exp < 0 { "-" } else { "+" }, exp.abs());
    }
    if exp < 0 {
        return format!("{}0.{}{}", sign, "0".repeat((-exp - 1) as usize), digits);
    }
    if n <= exp + 1 {
        return format!("{}{}{}", sign, digits, "0".repeat((exp + 1 - n) as usize));
    }
    let at = (exp + 1) as usize;
    format!("{}{}.{}", sign, &digits[..at], &digits[at..])
}

fn uast_float_styled(v: f64, java: bool) -> String {
    if v.is_nan() {
        return "NaN".to_string();
    }
    if v.is_infinite() {
        let word = if java { "Infinity" } else { "inf" };
        return if v > 0.0 { word.to_string() } else { format!("-{}", word) };
    }
    let sign = if v.is_sign_negative() { "-" } else { "" };
    let mut digits = "0".to_string();
    let mut exp: i64 = 0;
    if v != 0.0 {
        let t = go_float_text(v.abs());
        let (mantissa, power) = match t.split_once('e') {
            Some((m, p)) => (m.to_string(), p.parse::<i64>().unwrap_or(0)),
            None => (t.clone(), 0),
        };
        let (whole, fraction) = match mantissa.split_once('.') {
            Some((w, f)) => (w.to_string(), f.to_string()),
            None => (mantissa.clone(), String::new()),
        };
        let written = format!("{}{}", whole, fraction);
        let trimmed = written.trim_start_matches('0');
        exp = power + whole.len() as i64 - 1 - (written.len() - trimmed.len()) as i64;
        digits = trimmed.trim_end_matches('0').to_string();
        if digits.is_empty() {
            digits = "0".to_string();
        }
    }
    let n = digits.len() as i64;
    if java && (exp < -3 || exp >= 7) {
        let rest = if n > 1 { digits[1..].to_string() } else { "0".to_string() };
        return format!("{}{}.{}E{}", sign, &digits[..1], rest, exp);
    }
    if exp < 0 {
        return format!("{}0.{}{}", sign, "0".repeat((-exp - 1) as usize), digits);
    }
    if n <= exp + 1 {
        return format!("{}{}{}{}", sign, digits, "0".repeat((exp + 1 - n) as usize), if java { ".0" } else { "" });
    }
    let at = (exp + 1) as usize;
    format!("{}{}.{}", sign, &digits[..at], &digits[at..])
}

fn main() {
    let mut n = 7.0;
    let mut s = format!("{}{}{}{}", "n=".to_string(), ((n.clone()) as i64), " half=".to_string(), uast_float_styled(((n.clone() / 2.0)) as f64, true));
    println!("{}", format!("{}", s.clone()));
    println!("{}", format!("{}{}{}", s.clone(), "!".to_string(), s.clone()));
    println!("{}", format!("{}{}{}{}{}{}", "big=".to_string(), ((((n.clone() * 1000000.0) + 0.0)) as i64), " d=".to_string(), uast_float_styled(((n.clone() - 4.0)) as f64, true), " e=".to_string(), uast_float_styled(((n.clone() * 1.0E7)) as f64, true)));
}
