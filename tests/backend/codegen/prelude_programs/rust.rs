fn __zdo_snapshot_1(value: RValue) -> RValue { match value { RValue::Null => RValue::Vec(Vec::new()), RValue::Vec(items) => RValue::Vec(items), scalar => RValue::Vec(vec![scalar]) } }

fn show(label: &str, v: RValue) {
    print!("{}\t", label);
    r_print(&v);
}

fn lit(bits: u32, signed: bool, text: &str) -> RValue {
    r_exact("integer.literal", bits, signed, text, vec![])
}

fn fails<F: FnOnce() -> RValue + std::panic::UnwindSafe>(label: &str, f: F) {
    match std::panic::catch_unwind(f) {
        Ok(_) => println!("{}\tno failure", label),
        Err(payload) => {
            let text = if let Some(s) = payload.downcast_ref::<&str>() {
                s.to_string()
            } else if let Some(s) = payload.downcast_ref::<String>() {
                s.clone()
            } else {
                "?".to_string()
            };
            println!("{}\t{}", label, text);
        }
    }
}

fn exact_cases() {
    let data = std::fs::read_to_string("cases.txt").unwrap();
    for line in data.lines() {
        let f: Vec<&str> = line.split_whitespace().collect();
        let count: usize = f[4].parse().unwrap();
        let mut values = Vec::new();
        for i in 0..count {
            values.push(lit(f[5 + 3 * i].parse().unwrap(), f[6 + 3 * i] == "1", f[7 + 3 * i]));
        }
        let text = if f[3] == "_" { "" } else { f[3] };
        match r_exact(f[0], f[1].parse().unwrap(), f[2] == "1", text, values) {
            RValue::Int(raw, bits, signed) => {
                println!("{}{}:{}", if signed { "i" } else { "u" }, bits, r_exact_text(raw, bits, signed))
            }
            RValue::Bool(b) => println!("{}", b),
            RValue::Str(s) => println!("text:{}", s),
            other => println!("unexpected {:?}", other),
        }
    }
}

// An argument of the function tables: "n<number>", "s<text>",
// "v<number>,<number>...", "t<text>|<text>...", "bTRUE"/"bFALSE" or "z".
fn function_arg(text: &str) -> RValue {
    match &text[..1] {
        "z" => RValue::Null,
        "b" => RValue::Bool(text == "bTRUE"),
        "t" => RValue::Vec(text[1..].split('|').map(|p| RValue::Str(p.to_string())).collect()),
        "s" => RValue::Str(text[1..].to_string()),
        "v" => RValue::Vec(text[1..].split(',').map(|p| RValue::Num(p.parse().unwrap())).collect()),
        _ => RValue::Num(text[1..].parse().unwrap()),
    }
}

fn full(v: &RValue) -> String {
    match *v {
        RValue::Vec(ref items) => items.iter().map(|item| full(item)).collect::<Vec<String>>().join(" "),
        _ => format!("{:?}", r_num(v)),
    }
}

fn function_cases() {
    let data = std::fs::read_to_string("functions.txt").unwrap();
    for line in data.lines() {
        let f: Vec<&str> = line.split('\t').collect();
        let args: Vec<RValue> = f[3..].iter().map(|a| function_arg(a)).collect();
        println!("{}\t{}", f[0], full(&r_call(f[1], f[2], args)));
    }
}

// A value of the text table as the test reads it: "[e|e]" for a vector,
// each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE".
fn shown(v: &RValue) -> String {
    match *v {
        RValue::Vec(ref items) => format!("[{}]", items.iter().map(|item| shown(item)).collect::<Vec<String>>().join("|")),
        RValue::Str(ref s) => format!("s:{}", s),
        RValue::Bool(b) => (if b { "b:TRUE" } else { "b:FALSE" }).to_string(),
        RValue::Num(x) if x.is_nan() => "n:NaN".to_string(),
        RValue::Num(x) if x.is_infinite() => (if x > 0.0 { "n:Inf" } else { "n:-Inf" }).to_string(),
        RValue::Num(x) => format!("n:{:?}", x),
        _ => "other".to_string(),
    }
}

fn text_cases() {
    let data = std::fs::read_to_string("texts.txt").unwrap();
    for line in data.lines() {
        let f: Vec<&str> = line.split('\t').collect();
        let args: Vec<RValue> = f[3..].iter().map(|a| if a.is_empty() { RValue::Str(String::new()) } else { function_arg(a) }).collect();
        println!("{}\t{}", f[0], shown(&r_call(f[1], f[2], args)));
    }
}

fn main() {
    if std::env::args().nth(1) == Some("texts".to_string()) {
        text_cases();
        return;
    }
    if std::env::args().nth(1) == Some("functions".to_string()) {
        function_cases();
        return;
    }
    if std::env::args().nth(1) == Some("exact".to_string()) {
        exact_cases();
        return;
    }
    std::panic::set_hook(Box::new(|_| {}));
    let v = r_call("combine", "c", vec![RValue::Num(1.0), RValue::Num(2.0), RValue::Num(3.0)]);
    // An R program's print writes a number with R's seven digits.
    R_PRINT_DIGITS.store(7, std::sync::atomic::Ordering::Relaxed);
    show("rdigits.third", RValue::Num(1.0 / 3.0));
    show("rdigits.pi", RValue::Num(3.141592653589793));
    show("rdigits.1e5", RValue::Num(100000.0));
    show("rdigits.123456", RValue::Num(123456.0));
    show("rdigits.rounded", RValue::Num(1234567.8));
    show("rdigits.small", RValue::Num(0.0001));
    show("rdigits.sum", RValue::Num(0.1 + 0.2));
    show("rdigits.1e15", RValue::Num(1e15));
    show("rdigits.whole", RValue::Num(123456789.0));
    show("rdigits.negative", RValue::Num(-2.5));
    show("rdigits.tie-below", RValue::Num(999999.95));
    show("rdigits.carry", RValue::Num(99999.996));
    show("rdigits.tie-even", RValue::Num(123456.75));
    show("rdigits.huge", RValue::Num(1.5e300));
    show("rdigits.tiny", RValue::Num(-1e-7));
    show("rdigits.fraction", RValue::Num(0.000123456789));
    show("rdigits.zero", RValue::Num(0.0));
    show("rdigits.nan", RValue::Num(f64::NAN));
    show("rdigits.inf", RValue::Num(f64::INFINITY));
    show("rdigits.-inf", RValue::Num(f64::NEG_INFINITY));
    // A vector of numbers is laid out as R lays it out.
    print!("rvector.decimals\t");
    r_call("runtime", "print", vec![r_call("combine", "c", vec![RValue::Num(1.5), RValue::Num(2.0), RValue::Num(10.0)])]);
    print!("rvector.scientific\t");
    r_call("runtime", "print", vec![r_call("combine", "c", vec![RValue::Num(100000.0), RValue::Num(1.0)])]);
    print!("rvector.sign-nan\t");
    r_call("runtime", "print", vec![r_call("combine", "c", vec![RValue::Num(-0.25), RValue::Num(f64::NAN), RValue::Num(12.0)])]);
    R_PRINT_DIGITS.store(0, std::sync::atomic::Ordering::Relaxed);
    show("op.+", r_call("arithmetic", "__binary_+", vec![RValue::Num(2.0), RValue::Num(3.0)]));
    show("op.-", r_call("arithmetic", "__binary_-", vec![RValue::Num(0.0), RValue::Num(2.5)]));
    show("op.*", r_call("arithmetic", "__binary_*", vec![RValue::Num(2.0), RValue::Bool(true)]));
    show("op./", r_call("arithmetic", "__binary_/", vec![RValue::Num(7.0), RValue::Num(2.0)]));
    show("op.^", r_call("arithmetic", "__binary_^", vec![RValue::Num(2.0), RValue::Num(10.0)]));
    show("op.**", r_call("arithmetic", "__binary_**", vec![RValue::Num(2.0), RValue::Num(3.0)]));
    show("op.%%.negative-dividend", r_call("arithmetic", "__binary_%%", vec![RValue::Num(-7.0), RValue::Num(3.0)]));
    show("op.%%.negative-divisor", r_call("arithmetic", "__binary_%%", vec![RValue::Num(7.0), RValue::Num(-3.0)]));
    show("op.%/%", r_call("arithmetic", "__binary_%/%", vec![RValue::Num(-7.0), RValue::Num(2.0)]));
    show("op.:.up", r_call("language", "__binary_:", vec![RValue::Num(1.0), RValue::Num(3.0)]));
    show("op.:.down", r_call("language", "__binary_:", vec![RValue::Num(5.0), RValue::Num(1.0)]));
    show("op.:.fraction", r_call("language", "__binary_:", vec![RValue::Num(1.0), RValue::Num(2.5)]));
    show("op.==.strings", r_call("relational", "__binary_==", vec![RValue::Str("a".to_string()), RValue::Str("a".to_string())]));
    show("op.==.string-number", r_call("relational", "__binary_==", vec![RValue::Str("1".to_string()), RValue::Num(1.0)]));
    show("op.!=", r_call("relational", "__binary_!=", vec![RValue::Num(1.0), RValue::Num(2.0)]));
    show("op.<", r_call("relational", "__binary_<", vec![RValue::Num(1.0), RValue::Num(2.0)]));
    show("op.<=", r_call("relational", "__binary_<=", vec![RValue::Num(3.0), RValue::Num(2.0)]));
    show("op.>", r_call("relational", "__binary_>", vec![RValue::Num(3.0), RValue::Num(2.0)]));
    show("op.>=", r_call("relational", "__binary_>=", vec![RValue::Num(2.0), RValue::Num(2.0)]));

    show("name.c", v.clone());
    show("name.c.joins", r_call("runtime", "c", vec![v.clone(), RValue::Num(4.0), RValue::Null, v.clone()]));
    show("name.c.numbers", r_call("runtime", "c", vec![RValue::Bool(true), RValue::Num(2.5)]));
    show("name.c.texts", r_call("runtime", "c", vec![RValue::Num(2.5), RValue::Str("a".to_string()), RValue::Bool(false)]));
    show("name.c.texts.length", r_call("matrix", "length", vec![r_call("runtime", "c", vec![RValue::Str("a".to_string()), v.clone()])]));
    show("name.list", r_call("runtime", "list", vec![RValue::Str("a".to_string()), RValue::Bool(true)]));
    show("name.length", r_call("matrix", "length", vec![v.clone()]));
    show("name.length.scalar", r_call("matrix", "length", vec![RValue::Str("abc".to_string())]));
    show("name.[", r_call("subset", "[", vec![v.clone(), RValue::Num(2.0)]));
    show("name.[[.out-of-range", r_call("subset", "[[", vec![v.clone(), RValue::Num(4.0)]));
    show("name.[.not-vector", r_call("subset", "[", vec![RValue::Num(9.0), RValue::Num(1.0)]));
    print!("name.print\t");
    show("name.print.result", r_call("runtime", "print", vec![RValue::Str("hi".to_string())]));
    print!("name.print.several\t");
    r_call("runtime", "print", vec![RValue::Str("x".to_string()), RValue::Num(2.5), RValue::Bool(true)]);
    let reduce = |n: &str, x: &RValue| r_call("reduction", n, vec![x.clone()]);
    show("name.reductions", RValue::Vec(["sum", "prod", "mean", "min", "max"].iter().map(|n| reduce(n, &v)).collect()));
    show("name.reductions.empty", RValue::Vec(["sum", "prod", "max"].iter().map(|n| reduce(n, &RValue::Vec(Vec::new()))).collect()));

    show("kernel.predicate", r_call("predicate", "is.function", vec![RValue::Num(1.0)]));
    show("kernel.numeric-predicate", r_call("numeric-predicate", "is.finite", vec![RValue::Num(1.0)]));
    show("kernel.missingness", r_call("missingness", "is.na", vec![RValue::Num(1.0)]));
    show("kernel.random", r_call("random", "runif", vec![]));

    let truth = |label: &str, x: RValue| println!("{}\t{}", label, r_truth(&x));
    truth("truth.true", RValue::Bool(true));
    truth("truth.zero", RValue::Num(0.0));
    truth("truth.nan", RValue::Num(std::f64::NAN));
    truth("truth.null", RValue::Null);
    truth("truth.string", RValue::Str(String::new()));
    truth("truth.vector", RValue::Vec(Vec::new()));
    truth("truth.exact", lit(8, true, "0"));
    println!("num.values\t{} {} {} {}", r_num(&RValue::Num(2.5)), r_num(&RValue::Bool(true)), r_num(&RValue::Str("3".to_string())), r_num(&RValue::Null));
    println!("iter.values\t{} {}", r_iter(v.clone()).len(), r_iter(RValue::Null).len());
    println!("bind.values\t{} {}", r_text(&r_bind(&vec![RValue::Num(1.0)], 0, RValue::Null)), r_text(&r_bind(&vec![], 1, RValue::Str("d".to_string()))));
    show("print.fraction", RValue::Num(2.5));
    show("print.large", RValue::Num(1e20));
    show("print.bool", RValue::Bool(false));
    show("print.null", RValue::Null);
    show("print.nested", r_call("combine", "list", vec![RValue::Num(1.0), v.clone(), RValue::Str("s".to_string())]));

    let mut add = |__args: Vec<RValue>| -> RValue {
        let x = r_bind(&__args, 0, RValue::Null);
        let y = r_bind(&__args, 1, RValue::Num(10.0));
        return r_call("arithmetic", "__binary_+", vec![x, y]);
        RValue::Null
    };
    show("function.both", add(vec![RValue::Num(1.0), RValue::Num(2.0)]));
    show("function.default", add(vec![RValue::Num(1.0)]));
    let mut total = RValue::Num(0.0);
    for x in r_iter(__zdo_snapshot_1(r_call("language", "__binary_:", vec![RValue::Num(1.0), RValue::Num(4.0)]))) {
        if r_truth(&r_call("relational", "__binary_>", vec![x.clone(), RValue::Num(1.0)])) {
            total = r_call("arithmetic", "__binary_+", vec![total, x]);
        }
    }
    show("snapshot.sum", total);
    show("snapshot.null", __zdo_snapshot_1(RValue::Null));
    show("not", RValue::Bool(!(r_truth(&RValue::Num(0.0)))));
    show("and", RValue::Bool((r_truth(&RValue::Bool(true))) && (r_truth(&RValue::Num(0.0)))));
    show("conditional", (if r_truth(&RValue::Bool(false)) { RValue::Str("yes".to_string()) } else { RValue::Str("no".to_string()) }));
    show("exact.format", r_exact("integer.format", 64, false, "", vec![lit(64, false, "18446744073709551615")]));
    show("exact.shift.count", r_exact("integer.format", 8, false, "", vec![r_exact("integer.shift_left", 8, false, "", vec![lit(8, false, "1"), lit(64, true, "7")])]));
    show("exact.shift.count.signed", r_exact("integer.format", 8, true, "", vec![r_exact("integer.shift_right", 8, true, "", vec![lit(8, true, "-128"), lit(32, false, "9")])]));
    show("exact.shift.count.negative", r_exact("integer.format", 8, false, "", vec![r_exact("integer.shift_left", 8, false, "", vec![lit(8, false, "1"), lit(32, true, "-1")])]));
    show("exact.convert.fraction", r_exact("integer.format", 8, true, "", vec![r_exact("integer.convert", 8, true, "", vec![RValue::Num(-7.9)])]));

    show("op.&&", r_call("logical", "__binary_&&", vec![RValue::Bool(true), RValue::Num(0.0)]));
    show("op.||", r_call("logical", "__binary_||", vec![RValue::Null, RValue::Num(2.0)]));
    fails("fail.operator", || r_call("arithmetic", "__binary_%in%", vec![RValue::Bool(true), RValue::Bool(true)]));
    // A function the runtime does not know is refused, never answered with its argument.
    fails("fail.function", || r_call("numeric-unary", "besselJ", vec![RValue::Num(1.0)]));
    fails("fail.other", || r_call("io", "sink", vec![RValue::Str("first".to_string()), RValue::Null]));
    fails("fail.none", || r_call("io", "sink", vec![]));
    fails("fail.print.exact", || { r_print(&lit(8, true, "1")); RValue::Null });
    fails("fail.exact.operand", || r_exact("integer.add", 8, true, "", vec![lit(8, true, "1"), RValue::Num(1.0)]));
    fails("fail.exact.mismatch", || r_exact("integer.add", 8, true, "", vec![lit(8, true, "1"), lit(8, false, "1")]));
    fails("fail.exact.divide", || r_exact("integer.divide", 8, true, "", vec![lit(8, true, "1"), lit(8, true, "0")]));
    fails("fail.exact.remainder", || r_exact("integer.remainder", 8, false, "", vec![lit(8, false, "1"), lit(8, false, "0")]));
    fails("fail.exact.unknown", || r_exact("integer.power", 8, true, "", vec![lit(8, true, "1"), lit(8, true, "1")]));
}
