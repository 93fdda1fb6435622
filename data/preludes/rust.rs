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

fn r_print(v: &RValue) {
    println!("{}", r_text(v));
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
        "%%" => RValue::Num(x % y),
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
            if a.len() < 2 {
                r_print(&first);
            } else {
                let parts: Vec<String> = a.iter().map(|item| r_text(item)).collect();
                println!("{}", parts.join(" "));
            }
            return first;
        }
        "cat" => {
            let parts: Vec<String> = a.iter().map(|item| r_text(item)).collect();
            print!("{}", parts.join(" "));
            return RValue::Null;
        }
        "length" => return RValue::Num(if a.len() == 0 { 0.0 } else { r_iter(first).len() as f64 }),
        "sum" | "prod" | "mean" | "min" | "max" => return r_reduce(n, first),
        "[" | "[[" if a.len() >= 2 => {
            let at = r_num(&a[1]);
            if let RValue::Vec(ref items) = first {
                if at >= 1.0 && at <= items.len() as f64 {
                    return items[at as usize - 1].clone();
                }
            }
            return RValue::Null;
        }
        _ => {}
    }
    match kernel {
        "predicate" | "numeric-predicate" | "missingness" => RValue::Bool(false),
        "random" => RValue::Num(0.5),
        _ => first,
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
