// Exercises the runtime's value type RValue and its two entry points, r_call and r_exact, and
// prints the results as text for a test to compare. The first argument of main picks the mode:
// "exact", "functions" and "texts" each read a table from the working directory and print one line
// per row, and anything else runs a fixed sequence of labelled checks. In that sequence the global
// r_print_digits is state shared by the prints, so the order of the blocks matters. The snapshot
// helper here gives loops their own vector to walk: null becomes an empty vector, a vector is
// copied, and a single value becomes a vector of one.
static RValue __zdo_snapshot_1(const RValue& value) { if (std::holds_alternative<std::monostate>(value.v)) return RValue(std::vector<RValue>{}); if (auto items = std::get_if<std::vector<RValue>>(&value.v)) return RValue(*items); return RValue(std::vector<RValue>{value}); }

#include <fstream>
#include <sstream>

// Writes the label and a tab, then leaves the value and the end of the line to r_print. Labels
// must hold no tab and must not repeat: Labelled in prelude_run.h splits at the first tab and a
// later line replaces an earlier one with the same label.
static void show(const std::string& label, const RValue& v) {
    std::cout << label << "\t";
    r_print(v);
}

// For results that are already text: they go out unchanged, so neither r_print nor r_print_digits
// has a say in their form.
static void line(const std::string& label, const std::string& text) { std::cout << label << "\t" << text << "\n"; }

// Takes the number as text so that wide values stay exact. A double holds whole numbers exactly
// only up to 2^53, so 18446744073709551615 could not pass through one.
static RValue lit(int bits, bool sign, const std::string& text) { return r_exact("integer.literal", bits, sign, text, {}); }

// Prints the message of the expected std::runtime_error, or "no failure" when f returns, so the
// label appears either way. An exception of another type is not caught here and ends the program.
static void fails(const std::string& label, const std::function<void()>& f) {
    try {
        f();
        line(label, "no failure");
    } catch (const std::runtime_error& e) {
        line(label, e.what());
    }
}

// Prints one line per case, without labels and in table order. ExpectExactAgreement matches lines
// to cases by position, so an extra or lost line would fail the whole comparison.
static int exact_cases() {
    std::ifstream in("cases.txt");
    std::string name, text;
    int bits, sign, count;
    // Fields are separated by blanks, which is why an empty text has to be written as "_". The row
    // "integer.add 8 1 _ 2 8 1 1 8 1 -1" means i8 addition with two operands, 1 and -1, and prints
    // "i8:0". The loop ends when no further name can be read.
    while (in >> name >> bits >> sign >> text >> count) {
        std::vector<RValue> values;
        for (int i = 0; i < count; ++i) {
            int b, s;
            std::string t;
            in >> b >> s >> t;
            values.push_back(lit(b, s != 0, t));
        }
        // The operand count selects the call. With one operand the text column is dropped, with
        // two "_" is turned back into an empty text, and with none the text is passed as it stands
        // because it is the literal to parse.
        RValue r = values.size() == 2 ? r_exact(name, bits, sign != 0, text == "_" ? "" : text, {values[0], values[1]})
                   : values.size() == 1 ? r_exact(name, bits, sign != 0, "", {values[0]})
                                        : r_exact(name, bits, sign != 0, text, {});
        // The forms must equal those of ShowExact in prelude_run.h: "i8:-128" for an integer,
        // "true" or "false" for a truth value, "text:-1" for text. A result of some other kind
        // makes std::get throw, which stops the run.
        if (auto x = std::get_if<RInteger>(&r.v)) {
            std::cout << (x->sign ? "i" : "u") << x->bits << ":" << r_exact_text(*x) << "\n";
        } else if (auto b = std::get_if<bool>(&r.v)) {
            std::cout << (*b ? "true" : "false") << "\n";
        } else {
            std::cout << "text:" << std::get<std::string>(r.v) << "\n";
        }
    }
    return 0;
}

// An argument of the function tables: "n<number>", "s<text>",
// "v<number>,<number>...", "t<text>|<text>...", "bTRUE"/"bFALSE" or "z".
static RValue function_arg(const std::string& text) {
    // Compared as a whole, while the kinds below are told apart by their first character alone.
    if (text == "z") return RValue();
    // Any spelling other than "bTRUE" gives false.
    if (text[0] == 'b') return RValue(text == "bTRUE");
    if (text[0] == 't') {
        std::vector<RValue> items;
        size_t at = 1;
        // Empty parts are kept, unlike with std::getline, which would lose one at the end. "ta||b"
        // gives "a", "" and "b"; "ta|" gives "a" and ""; and "t" alone gives a vector with one
        // empty text.
        for (;;) {
            const size_t bar = text.find('|', at);
            items.push_back(RValue(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
            if (bar == std::string::npos) break;
            at = bar + 1;
        }
        return RValue(items);
    }
    // Digits after "s" stay text: "s7" is the text 7, "n7" the number.
    if (text[0] == 's') return RValue(text.substr(1));
    if (text[0] == 'v') {
        std::vector<RValue> items;
        std::stringstream parts(text.substr(1));
        // A bare "v" gives an empty vector, because there is no part to read. A part that does not
        // start with a number makes std::stod throw.
        for (std::string part; std::getline(parts, part, ',');) items.push_back(RValue(std::stod(part)));
        return RValue(items);
    }
    // Every remaining prefix is treated like "n": the first character is skipped and the rest read
    // as a number, so "n1e-10" works too.
    return RValue(std::stod(text.substr(1)));
}

// Writes numbers with 17 significant digits, enough for a double to be read back unchanged, since
// the test allows a relative error of only 1e-12. Vectors are flattened with single blanks and no
// brackets: 0.1 and 2 become "0.10000000000000001 2". An empty vector gives an empty text.
static std::string full(const RValue& v) {
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        std::string out;
        for (size_t i = 0; i < items->size(); ++i) out += (i ? " " : "") + full((*items)[i]);
        return out;
    }
    // The longest result, such as -1.7976931348623157e+308, has 24 characters, so 40 leaves room
    // for the closing zero.
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", r_num(v));
    return text;
}

static int function_cases() {
    std::ifstream in("functions.txt");
    for (std::string text; std::getline(in, text);) {
        std::vector<std::string> f;
        std::stringstream fields(text);
        // The fields are label, kernel, function name, then the arguments from index 3 on. An
        // empty text argument arrives as "s", so its field is not empty and is not lost at the end
        // of a line.
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        std::vector<RValue> a;
        for (size_t i = 3; i < f.size(); ++i) a.push_back(function_arg(f[i]));
        // A row must carry one or two arguments: every count but one reads both a[0] and a[1], and
        // a third would be ignored.
        const RValue r = a.size() == 1 ? r_call(f[1], f[2], {a[0]}) : r_call(f[1], f[2], {a[0], a[1]});
        line(f[0], full(r));
    }
    return 0;
}

// A value of the text table as the test reads it: "[e|e]" for a vector,
// each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE".
static std::string shown(const RValue& v) {
    // Each element keeps its own kind tag, so a vector of the text 1 and the number 1 reads
    // "[s:1|n:1]" and a wrong conversion shows up. Nested vectors nest their brackets.
    if (auto items = std::get_if<std::vector<RValue>>(&v.v)) {
        std::string out = "[";
        for (size_t i = 0; i < items->size(); ++i) out += (i ? "|" : "") + shown((*items)[i]);
        return out + "]";
    }
    if (auto s = std::get_if<std::string>(&v.v)) return "s:" + *s;
    if (auto b = std::get_if<bool>(&v.v)) return *b ? "b:TRUE" : "b:FALSE";
    if (auto d = std::get_if<double>(&v.v)) {
        // NaN and the infinities are spelled out because printf's spelling varies between C
        // libraries and may put a sign on NaN.
        if (std::isnan(*d)) return "n:NaN";
        if (std::isinf(*d)) return *d > 0 ? "n:Inf" : "n:-Inf";
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", *d);
        return std::string("n:") + text;
    }
    // Reached by null and by exact integers, which have no tag in this table.
    return "other";
}

static int text_cases() {
    std::ifstream in("texts.txt");
    for (std::string text; std::getline(in, text);) {
        std::vector<std::string> f;
        std::stringstream fields(text);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (text.back() == '\t') f.push_back("");
        std::vector<RValue> a;
        for (size_t i = 3; i < f.size(); ++i) a.push_back(function_arg(f[i]));
        // Handles up to three arguments. The last branch is meant for rows without any, so a row
        // with four or more would be called with none.
        const RValue r = a.size() == 1   ? r_call(f[1], f[2], {a[0]})
                         : a.size() == 2 ? r_call(f[1], f[2], {a[0], a[1]})
                         : a.size() == 3 ? r_call(f[1], f[2], {a[0], a[1], a[2]})
                                         : r_call(f[1], f[2], {});
        line(f[0], shown(r));
    }
    return 0;
}

int main(int argc, char** argv) {
    r_output_init();
    // An unknown argument is not reported: it falls through to the fixed checks below.
    if (argc > 1 && std::string(argv[1]) == "exact") return exact_cases();
    if (argc > 1 && std::string(argv[1]) == "functions") return function_cases();
    if (argc > 1 && std::string(argv[1]) == "texts") return text_cases();

    // The vector 1, 2, 3 is the common operand of many checks below, so changing it, or letting a
    // call modify it, alters their results too.
    auto v = r_call("combine", "c", {RValue((double)1), RValue((double)2), RValue((double)3)});
    // An R program's print writes a number with R's seven digits.
    r_print_digits = 7;
    show("rdigits.third", RValue((double)(1.0 / 3.0)));
    show("rdigits.pi", RValue((double)(3.141592653589793)));
    // Scientific notation wins only when narrower: "1e+05" has 5 characters against 6 for
    // "100000". The next value stays fixed, as "1.23456e+05" would be longer than "123456".
    show("rdigits.1e5", RValue((double)(100000.0)));
    show("rdigits.123456", RValue((double)(123456.0)));
    show("rdigits.rounded", RValue((double)(1234567.8)));
    show("rdigits.small", RValue((double)(0.0001)));
    show("rdigits.sum", RValue((double)(0.1 + 0.2)));
    show("rdigits.1e15", RValue((double)(1e15)));
    // Seven digits do not cut a whole number short: "123456789" is narrower than "1.234568e+08",
    // so all nine digits are printed.
    show("rdigits.whole", RValue((double)(123456789.0)));
    show("rdigits.negative", RValue((double)(-2.5)));
    // Not a true tie: the nearest double lies slightly below 999999.95, so seven digits give
    // 999999.9.
    show("rdigits.tie-below", RValue((double)(999999.95)));
    // Rounding to seven digits carries into a new power of ten, 100000, and the notation has to be
    // chosen after that carry: the expected text is "1e+05".
    show("rdigits.carry", RValue((double)(99999.996)));
    // A true tie, since .75 is exact in binary. The even neighbour of 123456.7 and 123456.8 is the
    // latter.
    show("rdigits.tie-even", RValue((double)(123456.75)));
    show("rdigits.huge", RValue((double)(1.5e300)));
    show("rdigits.tiny", RValue((double)(-1e-7)));
    show("rdigits.fraction", RValue((double)(0.000123456789)));
    show("rdigits.zero", RValue((double)(0.0)));
    show("rdigits.nan", RValue((double)(NAN)));
    show("rdigits.inf", RValue((double)(INFINITY)));
    show("rdigits.-inf", RValue((double)(-INFINITY)));
    // A vector of numbers is laid out as R lays it out.
    std::cout << "rvector.decimals\t";
    // The print call writes the line itself, so only the label is written beforehand and the
    // returned value is dropped.
    r_call("runtime", "print", {r_call("combine", "c", {RValue((double)(1.5)), RValue((double)(2)), RValue((double)(10))})});
    std::cout << "rvector.scientific\t";
    // One notation serves the whole vector: fixed needs width 6 for 100000, scientific only 5, so
    // even 1 is expected as "1e+00".
    r_call("runtime", "print", {r_call("combine", "c", {RValue((double)(100000)), RValue((double)(1))})});
    std::cout << "rvector.sign-nan\t";
    // The -0.25 forces two decimals on every number and width 5 on every element, NaN included:
    // "-0.25", "  NaN", "12.00".
    r_call("runtime", "print", {r_call("combine", "c", {RValue((double)(-0.25)), RValue((double)(NAN)), RValue((double)(12))})});
    // All prints from here on run with this setting, so a check moved across this line may print
    // differently.
    r_print_digits = 0;
    show("op.+", r_call("arithmetic", "__binary_+", {RValue((double)2), RValue((double)3)}));
    show("op.-", r_call("arithmetic", "__binary_-", {RValue((double)0), RValue((double)2.5)}));
    show("op.*", r_call("arithmetic", "__binary_*", {RValue((double)2), RValue(true)}));
    show("op./", r_call("arithmetic", "__binary_/", {RValue((double)7), RValue((double)2)}));
    show("op.^", r_call("arithmetic", "__binary_^", {RValue((double)2), RValue((double)10)}));
    show("op.**", r_call("arithmetic", "__binary_**", {RValue((double)2), RValue((double)3)}));
    // In R the remainder takes the sign of the divisor: -7 %% 3 is 2 and 7 %% -3 is -2, where C's
    // fmod gives -1 and 1.
    show("op.%%.negative-dividend", r_call("arithmetic", "__binary_%%", {RValue((double)-7), RValue((double)3)}));
    show("op.%%.negative-divisor", r_call("arithmetic", "__binary_%%", {RValue((double)7), RValue((double)-3)}));
    // R's integer division rounds down, so -7 %/% 2 is -4, not the -3 that truncation gives.
    show("op.%/%", r_call("arithmetic", "__binary_%/%", {RValue((double)-7), RValue((double)2)}));
    show("op.:.up", r_call("language", "__binary_:", {RValue((double)1), RValue((double)3)}));
    show("op.:.down", r_call("language", "__binary_:", {RValue((double)5), RValue((double)1)}));
    // In R the sequence steps by one and stops before passing the end: 1:2.5 is 1, 2.
    show("op.:.fraction", r_call("language", "__binary_:", {RValue((double)1), RValue((double)2.5)}));
    show("op.==.strings", r_call("relational", "__binary_==", {RValue("a"), RValue("a")}));
    show("op.==.string-number", r_call("relational", "__binary_==", {RValue("1"), RValue((double)1)}));
    show("op.!=", r_call("relational", "__binary_!=", {RValue((double)1), RValue((double)2)}));
    show("op.<", r_call("relational", "__binary_<", {RValue((double)1), RValue((double)2)}));
    show("op.>=", r_call("relational", "__binary_>=", {RValue((double)1), RValue((double)2)}));
    show("op.||", r_call("logical", "__binary_||", {RValue((double)0), RValue(true)}));
    show("op.&&", r_call("logical", "__binary_&&", {RValue((double)2), RValue(false)}));
    // %in%: element by element over the left operand; texts compare as texts.
    show("op.%in%", r_call("language", "__binary_%in%", {v, std::vector<RValue>{RValue(3.0), RValue(1.0)}}));
    show("op.%in%.scalar", r_call("language", "__binary_%in%", {RValue(2.0), v}));
    show("op.%in%.absent", r_call("language", "__binary_%in%", {RValue(4.0), v}));
    show("op.%in%.texts", r_call("language", "__binary_%in%",
                                 {std::vector<RValue>{RValue("b"), RValue("z")}, std::vector<RValue>{RValue("a"), RValue("b")}}));
    show("op.%in%.text-number", r_call("language", "__binary_%in%", {RValue("2"), v}));
    show("op.%in%.empty-table", r_call("language", "__binary_%in%", {RValue(1.0), std::vector<RValue>{}}));

    show("name.c", v);
    // In R null adds nothing to c(), so the joined length is 3 + 1 + 0 + 3 = 7.
    show("name.c.joins", r_call("runtime", "c", {v, RValue((double)4), RValue(), v}));
    show("name.c.numbers", r_call("runtime", "c", {RValue(true), RValue(2.5)}));
    show("name.c.texts", r_call("runtime", "c", {RValue(2.5), RValue("a"), RValue(false)}));
    // The length tells joining from nesting: R gives 4 for "a" joined with three numbers, while a
    // nested vector would count as one element and give 2.
    show("name.c.texts.length", r_call("matrix", "length", {r_call("runtime", "c", {RValue("a"), v})}));
    show("name.length", r_call("matrix", "length", {v}));
    show("name.length.scalar", r_call("matrix", "length", {RValue("abc")}));
    show("name.sum", r_call("reduction", "sum", {v}));
    show("name.prod", r_call("reduction", "prod", {v}));
    show("name.mean", r_call("reduction", "mean", {v}));
    show("name.min", r_call("reduction", "min", {v}));
    show("name.max", r_call("reduction", "max", {v}));
    show("name.sum.empty", r_call("reduction", "sum", {RValue(std::vector<RValue>{})}));
    show("name.sqrt", r_call("runtime", "sqrt", {RValue((double)16)}));
    show("name.abs", r_call("runtime", "abs", {RValue((double)-2)}));
    show("name.exp", r_call("runtime", "exp", {RValue((double)0)}));
    show("name.log", r_call("runtime", "log", {RValue((double)1)}));
    show("name.sin", r_call("runtime", "sin", {RValue((double)0)}));
    show("name.cos", r_call("runtime", "cos", {RValue((double)0)}));
    show("name.[", r_call("runtime", "[", {v, RValue((double)3)}));
    // R positions start at 1, so 0 names no element. The check uses show, not fails: a throw here
    // would leave main uncaught.
    show("name.[[.out-of-range", r_call("runtime", "[[", {v, RValue((double)0)}));
    std::cout << "name.print\t";
    // Arguments are evaluated before show runs, so the "hi" that print writes follows the label
    // above, and only then comes this label with the value print returned.
    show("name.print.result", r_call("runtime", "print", {RValue("hi")}));
    std::cout << "name.print.several\t";
    r_call("runtime", "print", {RValue("x"), RValue(2.5), RValue(true), lit(8, true, "-3")});

    show("kernel.combine", r_call("combine", "cbind", {RValue((double)1), RValue("b")}));
    show("kernel.predicate", r_call("predicate", "is.function", {RValue((double)1)}));
    show("kernel.logical-reduction", r_call("logical-reduction", "any", {RValue((double)2)}));
    show("kernel.logical-reduction.none", r_call("logical-reduction", "any", {}));
    show("kernel.datetime", r_call("datetime", "Sys.time", {}));
    show("kernel.random", r_call("random", "runif", {}));
    show("kernel.replacement", r_call("replacement", "names<-", {v, RValue((double)1), RValue((double)9)}));
    // R's x[i] <- v gives a copy: v keeps its elements.
    show("store.element", r_call("replacement", "[<-", {v, RValue((double)2), RValue((double)9)}));
    // Position 4 directly follows the three elements, so the store needs no padding. The refused
    // store past the end further down would leave a gap.
    show("store.element.after-last", r_call("replacement", "[<-", {v, RValue((double)4), RValue((double)7)}));
    // R cuts a fractional position to a whole one, so 2.9 means 2, the place right after the
    // single text.
    show("store.element.text", r_call("replacement", "[<-", {RValue("a"), RValue(2.9), RValue("b")}));
    show("store.element.kept", v);
    show("kernel.subset.before-names", r_call("subset", "[", {v, RValue((double)2)}));

    line("truth.zero", r_truth(RValue((double)0)) ? "1" : "0");
    line("truth.nan", r_truth(RValue(std::nan(""))) ? "1" : "0");
    line("truth.number", r_truth(RValue((double)-3)) ? "1" : "0");
    line("truth.null", r_truth(RValue::null()) ? "1" : "0");
    line("truth.false", r_truth(RValue(false)) ? "1" : "0");
    line("truth.string", r_truth(RValue("")) ? "1" : "0");
    line("truth.vector", r_truth(RValue(std::vector<RValue>{})) ? "1" : "0");
    line("num.bool", std::to_string(r_num(RValue(true))));
    line("num.string.nan", std::isnan(r_num(RValue("3"))) ? "NaN" : "number");
    line("iter.scalar", std::to_string(r_iter(RValue((double)4)).size()));
    line("iter.vector", std::to_string(r_iter(v).size()));

    show("print.fraction", RValue(2.5));
    show("print.large", RValue(1e20));
    show("print.whole", RValue(3628800.0));
    show("print.whole.fifteen", RValue(123456789012345.0));
    show("print.digits", RValue(1.0 / 3.0));
    show("print.small", RValue(0.000012345));
    show("print.negative.zero", RValue(-0.0));
    show("print.inf", RValue(-std::numeric_limits<double>::infinity()));
    show("print.whole.vector", RValue(std::vector<RValue>{RValue(3628800.0), RValue(0.1)}));
    line("text.number", static_cast<std::string>(RValue(3628800.0)));
    show("print.bool", RValue(true));
    show("print.null", RValue::null());
    show("print.exact", lit(8, true, "-1"));
    // This is 2^64 - 1, the largest unsigned 64-bit value. A path through double would turn it
    // into 2^64.
    show("print.exact.unsigned", lit(64, false, "18446744073709551615"));
    show("print.exact.nested", RValue(std::vector<RValue>{lit(16, true, "-300"), lit(8, false, "255")}));
    // A shift count may have another width and signedness than the value shifted, whereas the
    // addition under "fail.mismatch" must be refused for such a difference.
    show("exact.shift.count", r_exact("integer.shift_left", 8, false, "", {lit(8, false, "1"), lit(64, true, "7")}));
    // The count 9 exceeds the width of 8 bits, where C++'s own shift can be undefined.
    show("exact.shift.count.signed", r_exact("integer.shift_right", 8, true, "", {lit(8, true, "-128"), lit(32, false, "9")}));
    show("exact.shift.count.negative", r_exact("integer.shift_left", 8, false, "", {lit(8, false, "1"), lit(32, true, "-1")}));
    show("exact.convert.fraction", r_exact("integer.convert", 8, true, "", {RValue(-7.9)}));
    show("print.nested", r_call("combine", "list", {RValue((double)1), v}));

    std::function<RValue(std::vector<RValue>)> add = [&](std::vector<RValue> __args)->RValue {
        RValue x = r_bind(__args, 0, RValue::null());
        // The last argument of r_bind is the default for a parameter the caller left out: called
        // with 1 alone, the function adds 1 + 10 and gives 11.
        RValue y = r_bind(__args, 1, RValue((double)10));
        return r_call("arithmetic", "__binary_+", {x, y});
        return RValue::null();
    };
    show("function.both", add({RValue((double)1), RValue((double)2)}));
    show("function.default", add({RValue((double)1)}));
    auto total = RValue((double)0);
    // Walks 1 to 4 and adds only what exceeds 1, so the total is 2 + 3 + 4 = 9.
    for (auto x : r_iter(__zdo_snapshot_1(r_call("language", "__binary_:", {RValue((double)1), RValue((double)4)})))) {
        if (r_truth(r_call("relational", "__binary_>", {x, RValue((double)1)}))) {
            total = r_call("arithmetic", "__binary_+", {total, x});
        }
    }
    show("snapshot.sum", total);
    // The snapshot turns null into an empty vector, so a loop over null runs zero times.
    show("snapshot.null", RValue((double)r_iter(__zdo_snapshot_1(RValue::null())).size()));
    show("not", RValue(!(r_truth(RValue((double)0)))));
    // r_truth yields a plain bool, so C++'s && applies and the right side is evaluated only when
    // the left is true.
    show("and", RValue((r_truth(RValue(true))) && (r_truth(RValue((double)0)))));
    show("conditional", (r_truth(RValue(false)) ? RValue("yes") : RValue("no")));

    // Members that native Go text calls on runtime values.
    line("member.int64.number", std::to_string(static_cast<int64_t>(RValue(-3.9))));
    line("member.int64.bool", std::to_string(static_cast<int64_t>(RValue(true))));
    line("member.int64.exact", std::to_string(static_cast<int64_t>(lit(8, true, "-1"))));
    line("member.int64.string", std::to_string(static_cast<int64_t>(RValue("7"))));
    line("member.string.number", static_cast<std::string>(RValue(2.5)));
    line("member.string.bool", static_cast<std::string>(RValue(false)));
    // The brackets make an empty conversion visible in the output.
    line("member.string.null", "[" + static_cast<std::string>(RValue::null()) + "]");
    std::vector<std::any> erased = r_call("combine", "c", {RValue("a"), RValue(1.5)});
    // std::any_cast needs the exact type: this throws unless the 1.5 was turned into a std::string
    // when joined with "a".
    line("member.erased", std::to_string(erased.size()) + " " + std::any_cast<std::string>(erased[1]));
    line("member.size.string", std::to_string(RValue("abcd").size()));
    line("member.size.number", std::to_string(RValue(1.0).size()));
    native_var_3.push_back(RValue(1.0));
    native_var_3.push_back(RValue(2.0));
    line("member.push_back", std::to_string(native_var_3.size()));
    // Must follow the size check above, which counts the two elements pushed.
    native_var_3.clear();
    line("member.clear", std::to_string(native_var_3.size()));
    native_var_511[2] = RValue("c");
    show("member.index.grow", native_var_511);
    // The const reference selects the const operator[], which cannot extend the vector as the
    // assignment above does. Indexing native_var_511 directly would pick the other overload.
    const RValue& frozen = native_var_511;
    show("member.index.const-out-of-range", frozen[9]);
    show("member.calls", r_call("runtime", "list", {native_function_0.NewProc(RValue()), native_function_1.Call(RValue()),
                                                  binary_LittleEndian.RcMonitor(RValue()), native_symbol_nil({RValue(1.0)})}));
    RValue callable = [](int x) { return x; };
    show("member.callable", callable);

    // The call sits in a lambda so that it throws inside the try block of fails rather than in
    // main. Here the second operand is a plain double, not an exact integer.
    fails("fail.operand", [] { r_exact("integer.add", 8, true, "", {lit(8, true, "1"), RValue(1.0)}); });
    fails("fail.mismatch", [] { r_exact("integer.add", 8, true, "", {lit(8, true, "1"), lit(8, false, "1")}); });
    // ExactCases leaves out operations that are refused, so zero divisors are checked only here
    // and in the next line.
    fails("fail.divide", [] { r_exact("integer.divide", 8, true, "", {lit(8, true, "1"), lit(8, true, "0")}); });
    fails("fail.remainder", [] { r_exact("integer.remainder", 16, false, "", {lit(16, false, "1"), lit(16, false, "0")}); });
    fails("fail.unknown", [] { r_exact("integer.power", 8, true, "", {lit(8, true, "1"), lit(8, true, "1")}); });
    // A function the runtime does not know is refused, never answered with its argument.
    fails("fail.function", [] { r_call("numeric-unary", "besselJ", {RValue(1.0)}); });
    fails("fail.attribute", [] { r_call("attribute", "attr", {RValue("first"), RValue("second")}); });
    fails("fail.none", [] { r_call("unknown-kernel", "zz", {}); });
    // A store R would make by padding, converting or dropping is refused.
    fails("fail.store.past-end", [] { r_call("replacement", "[<-", {RValue(1.0), RValue(3.0), RValue(2.0)}); });
    // R would turn the whole vector into text to hold "a".
    fails("fail.store.kind", [] { r_call("replacement", "[<-", {RValue(1.0), RValue(1.0), RValue("a")}); });
    // In R a TRUE index selects every element, so it must not be taken for position 1.
    fails("fail.store.truth", [] { r_call("replacement", "[<-", {RValue(std::vector<RValue>{RValue(1.0), RValue(2.0)}), RValue(true), RValue(0.0)}); });
    // R ignores a store at position 0, which would silently lose the value.
    fails("fail.store.position", [] { r_call("replacement", "[<-", {RValue(1.0), RValue(0.0), RValue(2.0)}); });
    return 0;
}
