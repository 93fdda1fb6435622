#![allow(dead_code, unused_variables, unused_mut, unused_assignments, unreachable_code, unused_parens, non_snake_case)]

#[derive(Clone, Debug)]
enum RValue {
    Null,
    Num(f64),
    Bool(bool),
    Str(String),
    Vec(Vec<RValue>),
    Int(u64, u32, bool),
}

fn r_num(v: &RValue) -> f64 {
    match *v {
        RValue::Num(x) => x,
        RValue::Bool(b) => if b { 1.0 } else { 0.0 },
        RValue::Int(raw, bits, signed) => if signed { r_exact_signed(raw, bits) as f64 } else { raw as f64 },
        _ => std::f64::NAN,
    }
}

fn r_truth(v: &RValue) -> bool {
    match *v {
        RValue::Null => false,
        RValue::Bool(b) => b,
        RValue::Num(x) => x != 0.0 && !x.is_nan(),
        _ => true,
    }
}

fn r_iter(v: RValue) -> Vec<RValue> {
    match v {
        RValue::Vec(items) => items,
        other => vec![other],
    }
}

fn r_bind(a: &Vec<RValue>, i: usize, d: RValue) -> RValue {
    if i < a.len() { a[i].clone() } else { d }
}

fn r_text(v: &RValue) -> String {
    match *v {
        RValue::Null => "NULL".to_string(),
        RValue::Num(x) => format!("{}", x),
        RValue::Bool(b) => (if b { "TRUE" } else { "FALSE" }).to_string(),
        RValue::Str(ref s) => s.clone(),
        RValue::Vec(ref items) => {
            let parts: Vec<String> = items.iter().map(|item| r_text(item)).collect();
            format!("[{}]", parts.join(", "))
        }
        RValue::Int(_, _, _) => panic!("exact integer requires explicit format"),
    }
}

fn r_combine(a: Vec<RValue>) -> RValue {
    let mut items: Vec<RValue> = Vec::new();
    for v in a {
        match v {
            RValue::Null => {}
            RValue::Vec(inner) => items.extend(inner),
            other => items.push(other),
        }
    }
    let text = items.iter().any(|x| match *x { RValue::Str(_) => true, _ => false });
    let numbers = items.iter().any(|x| match *x { RValue::Num(_) | RValue::Int(_, _, _) => true, _ => false });
    let items = items
        .into_iter()
        .map(|x| match x {
            RValue::Num(n) if text => RValue::Str(format!("{}", n)),
            RValue::Bool(b) if text => RValue::Str((if b { "TRUE" } else { "FALSE" }).to_string()),
            RValue::Int(raw, bits, signed) if text => {
                let negative = signed && bits > 0 && (raw >> (bits - 1)) & 1 == 1;
                let mask = if bits >= 64 { !0u64 } else { (1u64 << bits) - 1 };
                RValue::Str(if negative { format!("-{}", (!raw).wrapping_add(1) & mask) } else { format!("{}", raw) })
            }
            RValue::Bool(b) if numbers => RValue::Num(if b { 1.0 } else { 0.0 }),
            other => other,
        })
        .collect();
    RValue::Vec(items)
}

// 7 when the program is an R program: print and cat write a number as R
// does, with at most seven significant digits (the fewest that show it to
// seven), in fixed notation unless the scientific one is narrower.
static R_PRINT_DIGITS: std::sync::atomic::AtomicUsize = std::sync::atomic::AtomicUsize::new(0);

fn r_digits_text(x: f64) -> String {
    if x.is_nan() { return "NaN".to_string(); }
    if x.is_infinite() { return (if x > 0.0 { "Inf" } else { "-Inf" }).to_string(); }
    if x == 0.0 { return "0".to_string(); }
    let sci = format!("{:.6e}", x.abs());
    let at = sci.find('e').unwrap_or(sci.len());
    let e: i32 = sci[at + 1..].parse().unwrap_or(0);
    let digits: String = sci[..at].chars().filter(|c| *c != '.').collect();
    let digits = digits.trim_end_matches('0');
    let nsig = if digits.is_empty() { 1 } else { digits.len() as i32 };
    let rgt = if nsig - e - 1 > 0 { nsig - e - 1 } else { 0 };
    let fixed = (if e >= 0 { e + 1 } else { 1 }) + (if rgt > 0 { rgt + 1 } else { 0 });
    let width = (if nsig > 1 { nsig + 1 } else { 1 }) + (if e >= 100 || e <= -100 { 5 } else { 4 });
    let sign = if x < 0.0 { "-" } else { "" };
    if fixed <= width { return format!("{}{:.*}", sign, rgt as usize, x.abs()); }
    let point = if nsig > 1 { format!(".{}", &digits[1..nsig as usize]) } else { String::new() };
    format!("{}{}{}e{}{:02}", sign, &digits[..1], point, if e < 0 { "-" } else { "+" }, e.abs())
}

// R prints a vector of numbers with one layout for all its elements: the
// fewest decimals (or significant digits, in scientific notation) that show
// each element to seven significant digits, the scientific notation when
// the fixed one would be wider, every element right-aligned to one width,
// lines of at most 80 columns, each headed by its first element's index.
fn r_vector_text(v: &[f64]) -> String {
    let (mut neg, mut finite, mut nan, mut neg_inf) = (false, false, false, false);
    let (mut rgt, mut mxsl, mut mxl, mut mxns, mut mxe, mut mne) = (0i32, 1i32, -999i32, 1i32, -999i32, 999i32);
    for &x in v {
        if x.is_nan() || x == f64::INFINITY { nan = true; continue; }
        if x == f64::NEG_INFINITY { neg_inf = true; continue; }
        finite = true;
        let a = x.abs();
        let n = if x < 0.0 { neg = true; 1 } else { 0 };
        let (mut kp, mut nsig) = (0i32, 1i32);
        if a != 0.0 {
            let sci = format!("{:.6e}", a);
            let at = sci.find('e').unwrap_or(sci.len());
            kp = sci[at + 1..].parse().unwrap_or(0);
            let digits: String = sci[..at].chars().filter(|c| *c != '.').collect();
            nsig = std::cmp::max(1, digits.trim_end_matches('0').len() as i32);
        }
        let left = kp + 1;
        let sleft = n + if left <= 0 { 1 } else { left };
        rgt = std::cmp::max(rgt, nsig - left);
        mxl = std::cmp::max(mxl, left);
        mxsl = std::cmp::max(mxsl, sleft);
        mxns = std::cmp::max(mxns, nsig);
        mxe = std::cmp::max(mxe, kp);
        mne = std::cmp::min(mne, kp);
    }
    let (mut w, mut d, mut sci) = (0i32, 0i32, false);
    if finite {
        let signed = if neg { 1 } else { 0 };
        if mxl < 0 { mxsl = 1 + signed; }
        let fixed = mxsl + rgt + if rgt > 0 { 1 } else { 0 };
        d = mxns - 1;
        w = signed + if d > 0 { 1 } else { 0 } + d + 4 + if mxe >= 100 || mne <= -99 { 2 } else { 1 };
        sci = fixed > w;
        if !sci { d = rgt; w = fixed; }
    }
    if nan { w = std::cmp::max(w, 3); }
    if neg_inf { w = std::cmp::max(w, 4); }
    let (w, d) = (w as usize, d as usize);
    let label = v.len().to_string().len() + 2;
    let mut out = format!("{:>1$}", "[1]", label);
    let mut width = label;
    for (i, &x) in v.iter().enumerate() {
        if i > 0 && width + w + 1 > 80 {
            out += &format!("\n{:>1$}", format!("[{}]", i + 1), label);
            width = label;
        }
        let x = if x == 0.0 { 0.0 } else { x };
        let text = if x.is_nan() || x.is_infinite() {
            r_digits_text(x)
        } else if sci {
            let t = format!("{:.*e}", d, x.abs());
            let at = t.find('e').unwrap_or(t.len());
            let e: i32 = t[at + 1..].parse().unwrap_or(0);
            format!("{}{}e{}{:02}", if x < 0.0 { "-" } else { "" }, &t[..at], if e < 0 { "-" } else { "+" }, e.abs())
        } else {
            format!("{:.*}", d, x)
        };
        out += &format!(" {:>1$}", text, w);
        width += w + 1;
    }
    out
}

// A value as print and cat write it: with R's digits on, a number (alone or
// in a vector) as R writes it.
fn r_printed(v: &RValue) -> String {
    if R_PRINT_DIGITS.load(std::sync::atomic::Ordering::Relaxed) != 7 { return r_text(v); }
    match *v {
        RValue::Num(x) => r_digits_text(x),
        RValue::Vec(ref items) => {
            let parts: Vec<String> =
                items.iter().map(|item| match *item { RValue::Num(x) => r_digits_text(x), _ => r_text(item) }).collect();
            format!("[{}]", parts.join(", "))
        }
        _ => r_text(v),
    }
}

fn r_print(v: &RValue) {
    println!("{}", r_printed(v));
}

fn r_binary(op: &str, a: &RValue, b: &RValue) -> RValue {
    let x = r_num(a);
    let y = r_num(b);
    match op {
        "+" => RValue::Num(x + y),
        "-" => RValue::Num(x - y),
        "*" => RValue::Num(x * y),
        "/" => RValue::Num(x / y),
        "^" | "**" => RValue::Num(x.powf(y)),
        // R's remainder takes the sign of the divisor (-7 %% 2 is 1).
        "%%" => RValue::Num(if y == 0.0 || x.is_infinite() || x.is_nan() || y.is_nan() { f64::NAN } else { x - (x / y).floor() * y }),
        "%/%" => RValue::Num((x / y).floor()),
        ":" => {
            let mut items = Vec::new();
            if x.is_finite() && y.is_finite() {
                let mut value = x;
                if x <= y {
                    while value <= y { items.push(RValue::Num(value)); value += 1.0; }
                } else {
                    while value >= y { items.push(RValue::Num(value)); value -= 1.0; }
                }
            }
            RValue::Vec(items)
        }
        "==" | "!=" => {
            let equal = match (a, b) {
                (&RValue::Str(ref s), &RValue::Str(ref t)) => s == t,
                _ => x == y,
            };
            RValue::Bool(if op == "==" { equal } else { !equal })
        }
        "<" => RValue::Bool(x < y),
        "<=" => RValue::Bool(x <= y),
        ">" => RValue::Bool(x > y),
        ">=" => RValue::Bool(x >= y),
        "&" | "&&" => RValue::Bool(r_truth(a) && r_truth(b)),
        "|" | "||" => RValue::Bool(r_truth(a) || r_truth(b)),
        _ => panic!("operator {}", op),
    }
}

fn r_reduce(n: &str, v: RValue) -> RValue {
    let xs: Vec<f64> = r_iter(v).iter().map(|x| r_num(x)).collect();
    if xs.is_empty() {
        return RValue::Num(match n { "sum" => 0.0, "prod" => 1.0, _ => std::f64::NAN });
    }
    RValue::Num(match n {
        "sum" => xs.iter().sum(),
        "prod" => xs.iter().product(),
        "mean" => xs.iter().sum::<f64>() / xs.len() as f64,
        "min" => xs.iter().cloned().fold(xs[0], f64::min),
        _ => xs.iter().cloned().fold(xs[0], f64::max),
    })
}

fn r_rint(x: f64) -> f64 {
    let r = x.round();
    if (r - x).abs() == 0.5 { 2.0 * (x / 2.0).round() } else { r }
}

fn r_round_digits(x: f64, digits: f64) -> f64 {
    let d = (digits + 0.5).floor();
    if !x.is_finite() || d.is_nan() || d > 15.0 { return x; }
    if d == 0.0 { return r_rint(x); }
    if d < -308.0 { return x * 0.0; }
    let (y, lo, hi);
    if d > 0.0 {
        let p = 10f64.powf(d);
        y = x * p;
        if !y.is_finite() { return x; }
        lo = y.floor() / p;
        hi = y.ceil() / p;
    } else {
        let p = 10f64.powf(-d);
        y = x / p;
        lo = y.floor() * p;
        hi = y.ceil() * p;
    }
    if x - lo < hi - x { return lo; }
    if hi - x < x - lo { return hi; }
    if y.floor() % 2.0 == 0.0 { lo } else { hi }
}

fn r_signif(x: f64, digits: f64) -> f64 {
    let mut d = (digits + 0.5).floor();
    if d.is_nan() { return x; }
    if d < 1.0 { d = 1.0; }
    if !x.is_finite() || x == 0.0 || d > 15.0 { return x; }
    let s = if x < 0.0 { -1.0 } else { 1.0 };
    let ax = x.abs();
    let e = d - 1.0 - ax.log10().floor();
    if e > 308.0 { return x; }
    if e > 0.0 {
        let p = 10f64.powf(e);
        return s * r_rint(ax * p) / p;
    }
    let p = 10f64.powf(-e);
    s * r_rint(ax / p) * p
}

fn r_cospi(x: f64) -> f64 {
    let r = x.abs() % 2.0;
    if r.is_nan() { return r; }
    if r == 0.5 || r == 1.5 { return 0.0; }
    if r == 1.0 { return -1.0; }
    if r == 0.0 { return 1.0; }
    (std::f64::consts::PI * r).cos()
}

fn r_sinpi(x: f64) -> f64 {
    let mut r = x % 2.0;
    if r.is_nan() { return r; }
    if r <= -1.0 { r += 2.0; } else if r > 1.0 { r -= 2.0; }
    if r == 0.0 || r == 1.0 { return 0.0; }
    if r == 0.5 { return 1.0; }
    if r == -0.5 { return -1.0; }
    (std::f64::consts::PI * r).sin()
}

fn r_tanpi(x: f64) -> f64 {
    let mut r = x % 1.0;
    if r.is_nan() { return r; }
    if r <= -0.5 { r += 1.0; } else if r > 0.5 { r -= 1.0; }
    if r == 0.0 { return 0.0; }
    if r == 0.5 { return std::f64::NAN; }
    if r == 0.25 { return 1.0; }
    if r == -0.25 { return -1.0; }
    (std::f64::consts::PI * r).tan()
}

// gamma and lgamma by Lanczos' approximation (g = 7, nine terms; a whole
// number's gamma is its factorial), digamma and trigamma by their
// asymptotic series once the recurrence has lifted x to 10 or more; a
// negative x goes through the reflection formulas.
const R_LANCZOS: [f64; 9] = [0.99999999999980993, 676.5203681218851, -1259.1392167224028,
    771.32342877765313, -176.61502916214059, 12.507343278686905, -0.13857109526572012,
    9.9843695780195716e-6, 1.5056327351493116e-7];

fn r_lanczos_sum(x: f64) -> f64 {
    let mut a = R_LANCZOS[0];
    for i in 1..R_LANCZOS.len() { a += R_LANCZOS[i] / (x + i as f64); }
    a
}

fn r_gamma_above(x: f64) -> f64 {
    if x > 171.7 { return std::f64::INFINITY; }
    if x == x.floor() {
        let mut f = 1.0;
        let mut k = 2.0;
        while k < x { f *= k; k += 1.0; }
        return f;
    }
    let t = x + 6.5;
    let s = t.powf((x - 0.5) / 2.0);
    (2.0 * std::f64::consts::PI).sqrt() * s * (s * (-t).exp()) * r_lanczos_sum(x - 1.0)
}

fn r_gamma(x: f64) -> f64 {
    let pi = std::f64::consts::PI;
    if x.is_nan() { return x; }
    if x <= 0.0 && x == x.floor() { return std::f64::NAN; }
    if x < 0.5 { return pi / ((pi * x).sin() * r_gamma_above(1.0 - x)); }
    r_gamma_above(x)
}

fn r_lgamma_above(x: f64) -> f64 {
    if x == 1.0 || x == 2.0 { return 0.0; }
    let t = x + 6.5;
    0.5 * (2.0 * std::f64::consts::PI).ln() + (x - 0.5) * t.ln() - t + r_lanczos_sum(x - 1.0).ln()
}

fn r_lgamma(x: f64) -> f64 {
    let pi = std::f64::consts::PI;
    if x.is_nan() { return x; }
    if x <= 0.0 && x == x.floor() { return std::f64::INFINITY; }
    if x < 0.5 { return (pi / (pi * x).sin().abs()).ln() - r_lgamma_above(1.0 - x); }
    r_lgamma_above(x)
}

fn r_digamma(v: f64) -> f64 {
    let pi = std::f64::consts::PI;
    let mut x = v;
    if x.is_nan() { return x; }
    if x <= 0.0 && x == x.floor() { return std::f64::NAN; }
    let mut r = 0.0;
    if x < 0.0 {
        r = -pi / (pi * x).tan();
        x = 1.0 - x;
    }
    while x < 10.0 { r -= 1.0 / x; x += 1.0; }
    let f = 1.0 / (x * x);
    r + x.ln() - 0.5 / x
        - f * (1.0 / 12.0 - f * (1.0 / 120.0 - f * (1.0 / 252.0 - f * (1.0 / 240.0 - f * (1.0 / 132.0 - f * (691.0 / 32760.0))))))
}

fn r_trigamma(v: f64) -> f64 {
    let pi = std::f64::consts::PI;
    let mut x = v;
    if x.is_nan() { return x; }
    if x <= 0.0 && x == x.floor() { return std::f64::INFINITY; }
    let mut r = 0.0;
    let mut sign = 1.0;
    let mut a = 0.0;
    if x < 0.0 {
        let s = (pi * x).sin();
        r = pi * pi / (s * s);
        sign = -1.0;
        x = 1.0 - x;
    }
    while x < 10.0 { a += 1.0 / (x * x); x += 1.0; }
    let f = 1.0 / (x * x);
    a += 1.0 / x + f / 2.0
        + f / x * (1.0 / 6.0 - f * (1.0 / 30.0 - f * (1.0 / 42.0 - f * (1.0 / 30.0 - f * (5.0 / 66.0 - f * (691.0 / 2730.0))))));
    r + sign * a
}

// The numeric functions of one argument; round, signif and log take an
// optional second (digits, digits, base). None for any other name.
fn r_math(n: &str, x: f64, y: Option<f64>) -> Option<f64> {
    Some(match n {
        "round" => r_round_digits(x, y.unwrap_or(0.0)),
        "signif" => r_signif(x, y.unwrap_or(6.0)),
        "log" => match y {
            None => x.ln(),
            Some(b) if b == 10.0 => x.log10(),
            Some(b) if b == 2.0 => x.log2(),
            Some(b) => x.ln() / b.ln(),
        },
        "log10" => x.log10(),
        "log2" => x.log2(),
        "abs" => x.abs(),
        "floor" => x.floor(),
        "ceiling" => x.ceil(),
        "sqrt" => x.sqrt(),
        "sign" => if x > 0.0 { 1.0 } else if x < 0.0 { -1.0 } else { x },
        "trunc" => x.trunc(),
        "exp" => x.exp(),
        "expm1" => x.exp_m1(),
        "log1p" => x.ln_1p(),
        "cos" => x.cos(),
        "sin" => x.sin(),
        "tan" => x.tan(),
        "acos" => x.acos(),
        "asin" => x.asin(),
        "atan" => x.atan(),
        "cosh" => x.cosh(),
        "sinh" => x.sinh(),
        "tanh" => x.tanh(),
        "acosh" => x.acosh(),
        "asinh" => x.asinh(),
        "atanh" => x.atanh(),
        "cospi" => r_cospi(x),
        "sinpi" => r_sinpi(x),
        "tanpi" => r_tanpi(x),
        "gamma" => r_gamma(x),
        "lgamma" => r_lgamma(x),
        "digamma" => r_digamma(x),
        "trigamma" => r_trigamma(x),
        _ => return None,
    })
}

// Element by element over a vector.
fn r_math_apply(n: &str, x: &RValue, y: Option<f64>) -> RValue {
    match *x {
        RValue::Vec(ref items) => RValue::Vec(items.iter().map(|item| r_math_apply(n, item, y)).collect()),
        _ => RValue::Num(r_math(n, r_num(x), y).unwrap_or(std::f64::NAN)),
    }
}

// The number of characters R writes for a number: up to fifteen significant
// digits, in fixed notation unless the scientific one is shorter.
fn r_number_chars(x: f64) -> f64 {
    if x.is_nan() { return 3.0; }
    if x.is_infinite() { return if x < 0.0 { 4.0 } else { 3.0 }; }
    if x == 0.0 { return 1.0; }
    let text = format!("{:.14e}", x.abs());
    let at = text.find('e').unwrap_or(text.len());
    let exponent: i32 = text[at + 1..].parse().unwrap_or(0);
    let mantissa: String = text[..at].chars().filter(|c| *c != '.').collect();
    let digits = std::cmp::max(1, mantissa.trim_end_matches('0').len() as i32);
    let negative = if x < 0.0 { 1 } else { 0 };
    let whole = if exponent >= 0 { exponent + 1 } else { 1 };
    let decimals = digits - exponent - 1;
    let fixed = negative + whole + if decimals > 0 { decimals + 1 } else { 0 };
    let sci = negative + digits + if digits > 1 { 1 } else { 0 } + if exponent.abs() >= 100 { 5 } else { 4 };
    std::cmp::min(fixed, sci) as f64
}

// nchar: the characters (Unicode code points) of each element's text.
fn r_nchar(x: &RValue) -> RValue {
    match *x {
        RValue::Vec(ref items) => RValue::Vec(items.iter().map(|item| r_nchar(item)).collect()),
        RValue::Str(ref s) => RValue::Num(s.chars().count() as f64),
        RValue::Num(v) => RValue::Num(r_number_chars(v)),
        RValue::Bool(b) => RValue::Num(if b { 4.0 } else { 5.0 }),
        RValue::Int(raw, bits, signed) => RValue::Num(r_exact_text(raw, bits, signed).len() as f64),
        RValue::Null => RValue::Vec(Vec::new()),
    }
}

// A number as as.character writes it: up to fifteen significant digits (the
// fewest that show it to fifteen), in fixed notation unless the scientific
// one is narrower.
fn r_number_text15(x: f64) -> String {
    if x.is_nan() { return "NaN".to_string(); }
    if x.is_infinite() { return (if x > 0.0 { "Inf" } else { "-Inf" }).to_string(); }
    if x == 0.0 { return "0".to_string(); }
    let sci = format!("{:.14e}", x.abs());
    let at = sci.find('e').unwrap_or(sci.len());
    let e: i32 = sci[at + 1..].parse().unwrap_or(0);
    let digits: String = sci[..at].chars().filter(|c| *c != '.').collect();
    let digits = digits.trim_end_matches('0');
    let nsig = if digits.is_empty() { 1 } else { digits.len() as i32 };
    let rgt = if nsig - e - 1 > 0 { nsig - e - 1 } else { 0 };
    let fixed = (if e >= 0 { e + 1 } else { 1 }) + (if rgt > 0 { rgt + 1 } else { 0 });
    let width = (if nsig > 1 { nsig + 1 } else { 1 }) + (if e >= 100 || e <= -100 { 5 } else { 4 });
    let sign = if x < 0.0 { "-" } else { "" };
    if fixed <= width { return format!("{}{:.*}", sign, rgt as usize, x.abs()); }
    let point = if nsig > 1 { format!(".{}", &digits[1..nsig as usize]) } else { String::new() };
    format!("{}{}{}e{}{:02}", sign, &digits[..1], point, if e < 0 { "-" } else { "+" }, e.abs())
}

// One value as as.character writes it.
fn r_char_text(v: &RValue) -> String {
    match *v {
        RValue::Str(ref s) => s.clone(),
        RValue::Bool(b) => (if b { "TRUE" } else { "FALSE" }).to_string(),
        RValue::Num(x) => r_number_text15(x),
        RValue::Int(raw, bits, signed) => r_exact_text(raw, bits, signed),
        RValue::Null => "NULL".to_string(),
        RValue::Vec(_) => "list".to_string(),
    }
}

// A text as as.numeric reads it: blanks around it, a sign, a decimal number
// with an optional exponent, a hexadecimal whole number after 0x, Inf,
// Infinity or NaN (in any case); anything else is NA, held as NaN.
fn r_text_number(s: &str) -> f64 {
    let t = s.trim_matches(|c: char| c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\x0c' || c == '\x0b');
    let (negative, body) = if t.starts_with('-') { (true, &t[1..]) } else if t.starts_with('+') { (false, &t[1..]) } else { (false, t) };
    if body.len() > 2 && (body.starts_with("0x") || body.starts_with("0X")) {
        let mut x = 0.0f64;
        for c in body[2..].chars() {
            match c.to_digit(16) {
                Some(d) => x = x * 16.0 + d as f64,
                None => return std::f64::NAN,
            }
        }
        return if negative { -x } else { x };
    }
    if body.starts_with('+') || body.starts_with('-') { return std::f64::NAN; }
    match body.parse::<f64>() {
        Ok(x) => if negative { -x } else { x },
        Err(_) => std::f64::NAN,
    }
}

fn r_number_of(v: &RValue) -> f64 {
    match *v {
        RValue::Str(ref s) => r_text_number(s),
        _ => r_num(v),
    }
}

// toupper and tolower, one character at a time (a character whose other
// case is several characters, such as ß, is kept).
fn r_case_text(s: &str, upper: bool) -> String {
    s.chars()
        .map(|c| {
            let other: Vec<char> = if upper { c.to_uppercase().collect() } else { c.to_lowercase().collect() };
            if other.len() == 1 { other[0] } else { c }
        })
        .collect()
}

// as.character, as.numeric, as.integer, toupper and tolower of one value.
fn r_convert_one(n: &str, x: &RValue) -> RValue {
    match n {
        "as.character" => RValue::Str(r_char_text(x)),
        "toupper" => RValue::Str(r_case_text(&r_char_text(x), true)),
        "tolower" => RValue::Str(r_case_text(&r_char_text(x), false)),
        "as.integer" => RValue::Num(r_number_of(x).trunc()),
        _ => RValue::Num(r_number_of(x)),
    }
}

// Element by element over a vector; of null, an empty vector.
fn r_convert(n: &str, x: &RValue) -> RValue {
    match *x {
        RValue::Null => RValue::Vec(Vec::new()),
        RValue::Vec(ref items) => RValue::Vec(
            items
                .iter()
                .map(|item| match *item {
                    RValue::Vec(_) => RValue::Str(r_char_text(item)),
                    _ => r_convert_one(n, item),
                })
                .collect(),
        ),
        _ => r_convert_one(n, x),
    }
}

// sort: numbers (truth values as 0 and 1) by value; when any element is a
// text, every element's text by its characters' codes. NaN is dropped as R
// drops NA. A true second argument (R's decreasing, passed by position)
// sorts from the largest. Equal elements keep their order; a single value
// is itself.
fn r_sort(a: &Vec<RValue>) -> RValue {
    let x = a[0].clone();
    let single = match x { RValue::Vec(_) => false, _ => true };
    if let RValue::Null = x { return RValue::Vec(Vec::new()); }
    let all = r_iter(x);
    let texts = all.iter().any(|item| match *item { RValue::Str(_) => true, _ => false });
    let mut items: Vec<RValue> = Vec::new();
    for item in all.iter() {
        if let RValue::Null = *item { continue; }
        if texts {
            items.push(RValue::Str(r_char_text(item)));
        } else if !r_number_of(item).is_nan() {
            items.push(item.clone());
        }
    }
    let decreasing = a.len() > 1 && r_truth(&a[1]);
    items.sort_by(|p, q| {
        let order = if texts {
            r_char_text(p).cmp(&r_char_text(q))
        } else {
            r_number_of(p).partial_cmp(&r_number_of(q)).unwrap_or(std::cmp::Ordering::Equal)
        };
        if decreasing { order.reverse() } else { order }
    });
    if single && items.len() == 1 { return items.remove(0); }
    RValue::Vec(items)
}

// rev: the elements last first; a single value is itself; of null, an
// empty vector.
fn r_rev(x: RValue) -> RValue {
    match x {
        RValue::Null => RValue::Vec(Vec::new()),
        RValue::Vec(mut items) => {
            items.reverse();
            RValue::Vec(items)
        }
        other => other,
    }
}

// paste and paste0: every element of every argument as as.character writes
// it, joined by one blank or nothing; a null or empty argument is one empty
// text, as R takes a zero-length argument.
fn r_paste(a: &Vec<RValue>, sep: &str) -> RValue {
    let mut parts: Vec<String> = Vec::new();
    for x in a.iter() {
        match *x {
            RValue::Null => parts.push(String::new()),
            RValue::Vec(ref items) if items.is_empty() => parts.push(String::new()),
            RValue::Vec(ref items) => {
                for item in items.iter() { parts.push(r_char_text(item)); }
            }
            _ => parts.push(r_char_text(x)),
        }
    }
    RValue::Str(parts.join(sep))
}


fn r_store_kind(v: &RValue) -> u8 {
    match *v {
        RValue::Num(_) | RValue::Int(_, _, _) => 1,
        RValue::Bool(_) => 2,
        RValue::Str(_) => 3,
        _ => 0,
    }
}

fn r_store_single(v: RValue) -> RValue {
    match v {
        RValue::Vec(mut items) if items.len() == 1 => items.remove(0),
        other => other,
    }
}

// R's x[i] <- v: a new vector, x's elements with the one at i replaced (or
// added after the last); the other names bound to x keep theirs. A position
// past that, below 1 or not one number, a value of another kind than the
// elements (R would convert them all) or of several elements fails.
fn r_element_store(base: RValue, index: RValue, stored: RValue) -> RValue {
    let mut out = match base {
        RValue::Null => Vec::new(),
        other => r_iter(other),
    };
    let at = r_store_single(index);
    let value = r_store_single(stored);
    let kind = r_store_kind(&value);
    let p = if r_store_kind(&at) == 1 { r_num(&at) } else { std::f64::NAN };
    if kind == 0 || !(p >= 1.0 && p < out.len() as f64 + 2.0) || out.iter().any(|item| r_store_kind(item) != kind) {
        panic!("unsupported runtime operation: [<-");
    }
    let position = p as usize;
    if position > out.len() {
        out.push(value);
    } else {
        out[position - 1] = value;
    }
    RValue::Vec(out)
}
fn r_call(kernel: &str, n: &str, a: Vec<RValue>) -> RValue {
    if n.starts_with("__binary_") {
        let op = &n[9..];
        let x = if a.len() > 0 { a[0].clone() } else { RValue::Null };
        let y = if a.len() > 1 { a[1].clone() } else { RValue::Null };
        return r_binary(op, &x, &y);
    }
    let first = if a.len() > 0 { a[0].clone() } else { RValue::Null };
    match n {
        "c" => return r_combine(a),
        "list" => return RValue::Vec(a),
        "print" => {
            if let RValue::Vec(ref items) = first {
                if R_PRINT_DIGITS.load(std::sync::atomic::Ordering::Relaxed) == 7 && a.len() == 1 && !items.is_empty() {
                    let numbers: Vec<f64> = items.iter().filter_map(|item| match *item { RValue::Num(x) => Some(x), _ => None }).collect();
                    if numbers.len() == items.len() {
                        println!("{}", r_vector_text(&numbers));
                    } else {
                        println!("{}", r_text(&r_paste(&a, " ")));
                    }
                    return first;
                }
            }
            if a.len() < 2 {
                r_print(&first);
            } else {
                let parts: Vec<String> = a.iter().map(|item| r_printed(item)).collect();
                println!("{}", parts.join(" "));
            }
            return first;
        }
        "cat" => {
            let parts: Vec<String> = a.iter().map(|item| r_printed(item)).collect();
            print!("{}", parts.join(" "));
            return RValue::Null;
        }
        "length" => return RValue::Num(if a.len() == 0 { 0.0 } else { r_iter(first).len() as f64 }),
        // sum, prod, min and max take every value of every argument; mean
        // reads its first argument only.
        "sum" | "prod" | "mean" | "min" | "max" => {
            return r_reduce(n, if a.len() > 1 && n != "mean" { r_combine(a) } else { first })
        }
        "[" | "[[" if a.len() >= 2 => {
            let at = r_num(&a[1]);
            if let RValue::Vec(ref items) = first {
                if at >= 1.0 && at <= items.len() as f64 {
                    return items[at as usize - 1].clone();
                }
            }
            return RValue::Null;
        }
        "nchar" if a.len() >= 1 => return r_nchar(&first),
        "identity" | "invisible" | "force" if a.len() >= 1 => return first,
        "as.character" | "as.numeric" | "as.double" | "as.integer" | "toupper" | "tolower" if a.len() >= 1 => {
            return r_convert(n, &first)
        }
        "sort" if a.len() >= 1 => return r_sort(&a),
        "rev" if a.len() >= 1 => return r_rev(first),
        "paste" | "paste0" => return r_paste(&a, if n == "paste" { " " } else { "" }),
        "[<-" if a.len() == 3 => {
            let mut rest = a.into_iter();
            let base = rest.next().unwrap_or(RValue::Null);
            let index = rest.next().unwrap_or(RValue::Null);
            let stored = rest.next().unwrap_or(RValue::Null);
            return r_element_store(base, index, stored);
        }
        _ => {}
    }
    if a.len() >= 1 && r_math(n, 0.0, None).is_some() {
        return r_math_apply(n, &first, if a.len() > 1 { Some(r_num(&a[1])) } else { None });
    }
    match kernel {
        "predicate" | "numeric-predicate" | "missingness" => RValue::Bool(false),
        "random" => RValue::Num(0.5),
        _ => panic!("unsupported runtime operation: {}", n),
    }
}

fn r_exact_mask(bits: u32) -> u64 {
    if bits >= 64 { !0u64 } else { (1u64 << bits) - 1 }
}

fn r_exact_signed(raw: u64, bits: u32) -> i64 {
    if (raw >> (bits - 1)) & 1 == 1 { (raw | !r_exact_mask(bits)) as i64 } else { raw as i64 }
}

fn r_exact_text(raw: u64, bits: u32, signed: bool) -> String {
    if signed {
        let value = r_exact_signed(raw, bits);
        if value < 0 {
            return format!("-{}", (value as u64).wrapping_neg());
        }
    }
    format!("{}", raw)
}

fn r_exact(name: &str, bits: u32, signed: bool, text: &str, values: Vec<RValue>) -> RValue {
    if bits < 1 || bits > 64 {
        panic!("integer operand type mismatch");
    }
    let make = |raw: u64| RValue::Int(raw & r_exact_mask(bits), bits, signed);
    if name == "integer.literal" {
        let negative = text.starts_with("-");
        let digits = if negative { &text[1..] } else { text };
        if digits.is_empty() || !digits.bytes().all(|c| c >= b'0' && c <= b'9') {
            panic!("expected exact integer");
        }
        let mut raw: u64 = 0;
        for c in digits.bytes() {
            raw = raw.wrapping_mul(10).wrapping_add((c - b'0') as u64);
        }
        return make(if negative { raw.wrapping_neg() } else { raw });
    }
    let arity = match name {
        "integer.value" | "integer.convert" | "integer.format" | "integer.negate" | "integer.complement" => 1,
        "integer.shift_left" | "integer.shift_right" | "integer.divide" | "integer.remainder" | "integer.add"
        | "integer.subtract" | "integer.multiply" | "integer.and" | "integer.or" | "integer.xor"
        | "integer.and_not" | "integer.equal" | "integer.not_equal" | "integer.less" | "integer.less_equal"
        | "integer.greater" | "integer.greater_equal" => 2,
        _ => panic!("unsupported integer operation"),
    };
    // A shift count may be of any integer type: its bits are read without sign.
    let shift = name == "integer.shift_left" || name == "integer.shift_right";
    let mut operands: Vec<(u64, u32, bool)> = Vec::new();
    for value in values.iter() {
        match *value {
            RValue::Int(raw, b, s) => {
                if !(shift && operands.len() == 1) && name != "integer.convert" && (b != bits || s != signed) {
                    panic!("integer operand type mismatch");
                }
                operands.push((raw, b, s));
            }
            // integer.value takes in a whole runtime number; integer.convert
            // any number, truncated toward zero.
            RValue::Num(x) if (name == "integer.value" || name == "integer.convert") && x.is_finite()
                && (x == x.trunc() || name == "integer.convert") => {
                operands.push(((x as i128) as u64 & r_exact_mask(bits), bits, signed));
            }
            _ => panic!("expected exact integer"),
        }
    }
    if operands.len() < arity {
        panic!("expected exact integer");
    }
    let (a, abits, asigned) = operands[0];
    match name {
        "integer.value" => return make(a),
        "integer.convert" => return make(if asigned { r_exact_signed(a, abits) as u64 } else { a }),
        "integer.format" => return RValue::Str(r_exact_text(a, abits, asigned)),
        "integer.negate" => return make(a.wrapping_neg()),
        "integer.complement" => return make(!a),
        _ => {}
    }
    let b = operands[1].0;
    match name {
        "integer.shift_left" | "integer.shift_right" => {
            let right = name == "integer.shift_right";
            if b >= bits as u64 {
                if right && signed && r_exact_signed(a, bits) < 0 {
                    return make(!0u64);
                }
                return make(0);
            }
            if !right {
                return make(a << b);
            }
            if signed {
                return make((r_exact_signed(a, bits) >> b) as u64);
            }
            make(a >> b)
        }
        "integer.divide" | "integer.remainder" => {
            let divide = name == "integer.divide";
            if b == 0 {
                panic!("{} by zero", name);
            }
            if signed {
                let x = r_exact_signed(a, bits);
                let y = r_exact_signed(b, bits);
                if divide { make(x.wrapping_div(y) as u64) } else { make(x.wrapping_rem(y) as u64) }
            } else if divide {
                make(a / b)
            } else {
                make(a % b)
            }
        }
        "integer.add" => make(a.wrapping_add(b)),
        "integer.subtract" => make(a.wrapping_sub(b)),
        "integer.multiply" => make(a.wrapping_mul(b)),
        "integer.and" => make(a & b),
        "integer.or" => make(a | b),
        "integer.xor" => make(a ^ b),
        "integer.and_not" => make(a & !b),
        _ => {
            let equal = a == b;
            let less = if signed { r_exact_signed(a, bits) < r_exact_signed(b, bits) } else { a < b };
            RValue::Bool(match name {
                "integer.equal" => equal,
                "integer.not_equal" => !equal,
                "integer.less" => less,
                "integer.less_equal" => less || equal,
                "integer.greater" => !less && !equal,
                _ => !less,
            })
        }
    }
}
