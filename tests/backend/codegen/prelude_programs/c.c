// Exercises the C runtime prelude and prints labelled results. The first argument picks a mode: a
// table of cases read from the working directory, a single call chosen by name that is meant to
// stop the program, or, when no mode matches, a long fixed run of calls. The table modes turn rows
// into RValues, pass them to r_exact or r_call and print the result in a form of their own. The
// fixed run depends on its order, since r_print_digits is shared state that is 7 for the first
// group and 0 afterwards.
static RValue __zdo_snapshot_1(RValue value) {
    // Null counts as no elements and any other value that is not a vector as one, so a loop over a
    // scalar runs once.
    size_t count = value.t == R_NULL ? 0 : (value.t == R_VEC ? value.len : 1);
    // Dividing the largest size_t tests the product count * sizeof(RValue) without computing it,
    // so the test itself cannot wrap.
    if (count > (size_t)-1 / sizeof(RValue)) { fprintf(stderr, "iteration snapshot size overflow\n"); exit(1); }
    if (value.t == R_VEC && count && !value.v) { fprintf(stderr, "invalid iteration vector\n"); exit(1); }
    RValue* items = count ? (RValue*)malloc(count * sizeof(RValue)) : NULL;
    if (count && !items) { fprintf(stderr, "iteration snapshot allocation failed\n"); exit(1); }
    // The copy is shallow: the RValue structs are new, but pointers inside them, such as those of
    // texts or nested vectors, still lead to the same data.
    if (count) { if (value.t == R_VEC) memcpy(items, value.v, count * sizeof(RValue)); else items[0] = value; }
    // The initializer is positional and so depends on the field order of RValue. An empty snapshot
    // has a null items pointer and length 0.
    RValue result = {R_VEC, 0, NULL, items, count}; return result;
}

// Writes no newline after the value; ending the line is left to r_print.
static void show(const char* label, RValue v) {
    printf("%s\t", label);
    r_print(v);
}

static void truth(const char* label, RValue v) { printf("%s\t%d\n", label, r_truth(v)); }

// Passes the number as text, so a value too wide for a double, such as a full 64-bit integer,
// loses no digits on the way.
static RValue lit(int bits, int sign, const char* text) { return r_exact("integer.literal", bits, sign, text, NULL, 0); }

// A row holds name, bits, sign, text and operand count, followed by bits, sign and text for each
// operand. The result is 2 if the file cannot be opened or an operand cannot be read, and main
// returns it as the exit status.
static int exact_cases(void) {
    FILE* f = fopen("cases.txt", "r");
    char name[64], text[64], otext[64];
    int bits, sign, count, i, obits, osign;
    if (!f) return 2;
    // The width 63 leaves room for the terminator in the 64-byte arrays. The loop ends at the end
    // of the file or at the first row head that does not parse.
    while (fscanf(f, "%63s %d %d %63s %d", name, &bits, &sign, text, &count) == 5) {
        RValue values[2];
        RValue r;
        for (i = 0; i < count; i++) {
            if (fscanf(f, "%d %d %63s", &obits, &osign, otext) != 3) return 2;
            values[i] = lit(obits, osign, otext);
        }
        // "_" stands for an empty text, because %s skips blanks and cannot read an empty field.
        r = r_exact(name, bits, sign, strcmp(text, "_") ? text : "", values, (size_t)count);
        // An exact integer shows its type before the value: signed 8-bit -3 prints as i8:-3,
        // unsigned 64-bit 5 as u64:5.
        if (r.t == R_INT) {
            char out[32];
            r_exact_text(r, out, sizeof out);
            printf("%s%d:%s\n", r.sign ? "i" : "u", r.bits, out);
        } else if (r.t == R_BOOL) {
            printf("%s\n", r.n != 0 ? "true" : "false");
        } else {
            printf("text:%s\n", r.s);
        }
    }
    fclose(f);
    return 0;
}


/* An argument of the function tables: "n<number>", "s<text>",
   "v<number>,<number>...", "t<text>|<text>...", "bTRUE"/"bFALSE" or "z". */
static RValue function_arg(char* text) {
    if (text[0] == 'z') return r_null();
    if (text[0] == 'b') return r_bool(!strcmp(text, "bTRUE"));
    if (text[0] == 't') {
        RValue items[16];
        size_t count = 0;
        char* at = text + 1;
        while (count < 16) {
            // Splitting with strchr keeps empty pieces: "ta||b" gives "a", "" and "b", and a lone
            // "t" gives one empty text.
            char* bar = strchr(at, '|');
            size_t n = bar ? (size_t)(bar - at) : strlen(at);
            // The piece ends at a bar rather than at a terminator, so it is copied to get one; the
            // copy also outlives the line buffer, which the next row overwrites.
            char* copy = (char*)malloc(n + 1);
            memcpy(copy, at, n);
            copy[n] = 0;
            items[count++] = r_str(copy);
            if (!bar) break;
            at = bar + 1;
        }
        return r_vec(items, count);
    }
    if (text[0] == 's') {
        // strlen(text) bytes are exactly enough: the leading "s" is dropped and the terminator
        // takes its place.
        char* copy = (char*)malloc(strlen(text));
        strcpy(copy, text + 1);
        return r_str(copy);
    }
    if (text[0] == 'v') {
        RValue items[16];
        size_t count = 0;
        // Unlike the split at bars, strtok merges neighbouring commas, so empty numbers vanish and
        // a lone "v" gives a vector of length 0.
        char* part = strtok(text + 1, ",");
        while (part && count < 16) {
            items[count++] = r_num(strtod(part, NULL));
            part = strtok(NULL, ",");
        }
        return r_vec(items, count);
    }
    // Reached for "n" and for any other first character not handled above; that character is
    // skipped, so "n2.5" gives 2.5.
    return r_num(strtod(text + 1, NULL));
}

// Prints nested vectors flat, with blanks between elements. Seventeen significant digits are
// enough to tell any two doubles apart. Other kinds are not marked: whatever the value is, its n
// field is printed.
static void show_full(RValue v) {
    size_t i;
    if (v.t == R_VEC) {
        for (i = 0; i < v.len; i++) {
            if (i) putchar(' ');
            show_full(v.v[i]);
        }
        return;
    }
    printf("%.17g", v.n);
}

/* A value of the text table as the test reads it: "[e|e]" for a vector,
   each element "s:<text>", "n:<number>" or "b:TRUE"/"b:FALSE". */
static void shown(RValue v) {
    size_t i;
    // The prefix keeps kinds apart that would otherwise look alike: the text 1 prints as s:1 and
    // the number 1 as n:1.
    switch (v.t) {
    case R_VEC:
        putchar('[');
        for (i = 0; i < v.len; i++) {
            if (i) putchar('|');
            shown(v.v[i]);
        }
        putchar(']');
        break;
    case R_STR: printf("s:%s", v.s ? v.s : ""); break;
    case R_BOOL: printf("b:%s", v.n != 0 ? "TRUE" : "FALSE"); break;
    case R_NUM:
        // NaN and the infinities are spelled out here because printf's own spelling of them
        // differs between C libraries.
        if (v.n != v.n) printf("n:NaN");
        else if (isinf(v.n)) printf("n:%s", v.n > 0 ? "Inf" : "-Inf");
        else printf("n:%.17g", v.n);
        break;
    default: printf("other"); break;
    }
}

// Each row is tab-separated: a label, the two names passed to r_call, then the arguments in the
// notation of function_arg. Results are printed by shown, with their kinds.
static int text_cases(void) {
    FILE* f = fopen("texts.txt", "r");
    char line[512];
    if (!f) return 2;
    while (fgets(line, sizeof line, f)) {
        char* fields[8];
        size_t count = 0;
        char* at = line;
        RValue args[4];
        size_t i;
        // strcspn gives the length when there is no newline, so a last line without one is left as
        // it is.
        line[strcspn(line, "\n")] = 0;
        // Splits the line in place, turning tabs into terminators. Two tabs in a row give an empty
        // field, which keeps the later fields at their positions.
        while (count < 8) {
            fields[count++] = at;
            at = strchr(at, '\t');
            if (!at) break;
            *at++ = 0;
        }
        for (i = 3; i < count; i++) args[i - 3] = function_arg(fields[i]);
        printf("%s\t", fields[0]);
        shown(r_call(fields[1], fields[2], args, count - 3));
        putchar('\n');
    }
    fclose(f);
    return 0;
}

// Reads the same row layout as text_cases but prints the result through show_full, as bare numbers
// without kinds.
static int function_cases(void) {
    FILE* f = fopen("functions.txt", "r");
    char line[512];
    if (!f) return 2;
    while (fgets(line, sizeof line, f)) {
        char* fields[8];
        size_t count = 0;
        char* at = line;
        line[strcspn(line, "\n")] = 0;
        while (count < 8) {
            fields[count++] = at;
            at = strchr(at, '\t');
            if (!at) break;
            *at++ = 0;
        }
        RValue args[4];
        size_t i;
        for (i = 3; i < count; i++) args[i - 3] = function_arg(fields[i]);
        // The call finishes before the label is written, so anything the call itself prints comes
        // ahead of the label.
        RValue r = r_call(fields[1], fields[2], args, count - 3);
        printf("%s\t", fields[0]);
        show_full(r);
        putchar('\n');
    }
    fclose(f);
    return 0;
}

// Makes the one call that which names. If the call returns, or the name matches no branch,
// "survived" is printed and the status is 0, which tells a caller that nothing stopped the
// program.
static int fail(const char* which) {
    RValue one = lit(8, 1, "1");
    if (!strcmp(which, "operand")) {
        RValue values[2] = {one, r_num(1)};
        r_exact("integer.add", 8, 1, "", values, 2);
    } else if (!strcmp(which, "mismatch")) {
        // Both operands are exact integers, but one has 8 bits and the other 16.
        RValue values[2] = {one, lit(16, 1, "1")};
        r_exact("integer.add", 8, 1, "", values, 2);
    } else if (!strcmp(which, "divide")) {
        RValue values[2] = {one, lit(8, 1, "0")};
        r_exact("integer.divide", 8, 1, "", values, 2);
    } else if (!strcmp(which, "remainder")) {
        RValue values[2] = {one, lit(8, 1, "0")};
        r_exact("integer.remainder", 8, 1, "", values, 2);
    } else if (!strcmp(which, "unknown")) {
        RValue values[2] = {one, one};
        r_exact("integer.power", 8, 1, "", values, 2);
    } else if (!strcmp(which, "literal")) {
        r_exact("integer.literal", 8, 1, "12x", NULL, 0);
    } else if (!strcmp(which, "function")) {
        r_call("numeric-unary", "besselJ", (RValue[]){r_num(1)}, 1);
    } else if (!strcmp(which, "other")) {
        r_call("io", "sink", (RValue[]){r_str("first"), r_str("second")}, 2);
    } else if (!strcmp(which, "none")) {
        r_call("io", "sink", NULL, 0);
    } else if (!strcmp(which, "store-past-end")) {
        // The target has one element, so position 3 would leave a gap at 2. The fixed run stores
        // at position 4 of three elements, directly after the last.
        r_call("replacement", "[<-", (RValue[]){r_num(1), r_num(3), r_num(2)}, 3);
    } else if (!strcmp(which, "store-kind")) {
        r_call("replacement", "[<-", (RValue[]){r_num(1), r_num(1), r_str("a")}, 3);
    } else if (!strcmp(which, "store-truth")) {
        r_call("replacement", "[<-", (RValue[]){r_call("combine", "c", (RValue[]){r_num(1), r_num(2)}, 2), r_bool(1), r_num(0)}, 3);
    } else if (!strcmp(which, "store-position")) {
        r_call("replacement", "[<-", (RValue[]){r_num(1), r_num(0), r_num(2)}, 3);
    } else if (!strcmp(which, "range")) {
        // The sequence from 0 to 1e300 has far more elements than memory could hold.
        r_call("language", "__binary_:", (RValue[]){r_num(0), r_num(1e300)}, 2);
    }
    printf("survived\n");
    return 0;
}

int main(int argc, char** argv) {
    // Runs before the mode is chosen, because all the modes write output.
    r_output_init();
    if (argc > 1 && !strcmp(argv[1], "exact")) return exact_cases();
    // Needs a second argument; "fail" alone falls through to the fixed run.
    if (argc > 2 && !strcmp(argv[1], "fail")) return fail(argv[2]);
    if (argc > 1 && !strcmp(argv[1], "functions")) return function_cases();
    if (argc > 1 && !strcmp(argv[1], "texts")) return text_cases();

    // v holds 1, 2, 3 and is reused down to the nested print, so those checks rely on no call
    // changing it.
    RValue v = r_call("combine", "c", (RValue[]){r_num(1), r_num(2), r_num(3)}, 3);
    // An R program's print writes a number with R's seven digits.
    r_print_digits = 7;
    show("rdigits.third", r_num(1.0 / 3.0));
    show("rdigits.pi", r_num(3.141592653589793));
    show("rdigits.1e5", r_num(100000.0));
    show("rdigits.123456", r_num(123456.0));
    show("rdigits.rounded", r_num(1234567.8));
    show("rdigits.small", r_num(0.0001));
    show("rdigits.sum", r_num(0.1 + 0.2));
    show("rdigits.1e15", r_num(1e15));
    show("rdigits.whole", r_num(123456789.0));
    show("rdigits.negative", r_num(-2.5));
    // The nearest double lies slightly below 999999.95, so correct rounding to seven digits gives
    // 999999.9 and not 1000000.
    show("rdigits.tie-below", r_num(999999.95));
    // Rounding to seven digits carries through all the nines and gives 100000, with one more digit
    // before the point.
    show("rdigits.carry", r_num(99999.996));
    // 123456.75 is exact in binary, so this is a true tie between 123456.7 and 123456.8; rounding
    // to even picks the latter.
    show("rdigits.tie-even", r_num(123456.75));
    show("rdigits.huge", r_num(1.5e300));
    show("rdigits.tiny", r_num(-1e-7));
    show("rdigits.fraction", r_num(0.000123456789));
    show("rdigits.zero", r_num(0.0));
    show("rdigits.nan", r_num(NAN));
    show("rdigits.inf", r_num(INFINITY));
    show("rdigits.-inf", r_num(-INFINITY));
    // A vector of numbers is laid out as R lays it out.
    printf("rvector.decimals\t");
    // R gives the elements of a vector the same number of decimals, here 1.5, 2.0 and 10.0.
    r_call("runtime", "print", (RValue[]){r_call("combine", "c", (RValue[]){r_num(1.5), r_num(2), r_num(10)}, 3)}, 1);
    printf("rvector.scientific\t");
    r_call("runtime", "print", (RValue[]){r_call("combine", "c", (RValue[]){r_num(100000), r_num(1)}, 2)}, 1);
    printf("rvector.sign-nan\t");
    r_call("runtime", "print", (RValue[]){r_call("combine", "c", (RValue[]){r_num(-0.25), r_num(NAN), r_num(12)}, 3)}, 1);
    // Ends the seven-digit group; numbers printed from here on do not use R's digits.
    r_print_digits = 0;
    show("op.+", r_call("arithmetic", "__binary_+", (RValue[]){r_num(2), r_num(3)}, 2));
    show("op.-", r_call("arithmetic", "__binary_-", (RValue[]){r_num((double)0), r_num(2.5)}, 2));
    show("op.*", r_call("arithmetic", "__binary_*", (RValue[]){r_num(2), r_num(3)}, 2));
    show("op./", r_call("arithmetic", "__binary_/", (RValue[]){r_num(7), r_num(2)}, 2));
    show("op.^", r_call("arithmetic", "__binary_^", (RValue[]){r_num(2), r_num(10)}, 2));
    show("op.**", r_call("arithmetic", "__binary_**", (RValue[]){r_num(2), r_num(3)}, 2));
    show("op.%%", r_call("arithmetic", "__binary_%%", (RValue[]){r_num(7), r_num(3)}, 2));
    // In R the remainder takes the sign of the divisor: -7 %% 3 is 2 and 7 %% -3 is -2, where C's
    // fmod gives -1 and 1.
    show("op.%%.negative-dividend", r_call("arithmetic", "__binary_%%", (RValue[]){r_num(-7), r_num(3)}, 2));
    show("op.%%.negative-divisor", r_call("arithmetic", "__binary_%%", (RValue[]){r_num(7), r_num(-3)}, 2));
    // R's integer division rounds down, so -7 %/% 2 is -4 and not -3.
    show("op.%/%", r_call("arithmetic", "__binary_%/%", (RValue[]){r_num(-7), r_num(2)}, 2));
    show("op.:.up", r_call("language", "__binary_:", (RValue[]){r_num(1), r_num(3)}, 2));
    show("op.:.down", r_call("language", "__binary_:", (RValue[]){r_num(5), r_num(1)}, 2));
    show("op.:.fraction", r_call("language", "__binary_:", (RValue[]){r_num(1), r_num(2.5)}, 2));
    show("op.==.strings", r_call("relational", "__binary_==", (RValue[]){r_str("a"), r_str("a")}, 2));
    show("op.==.different-strings", r_call("relational", "__binary_==", (RValue[]){r_str("a"), r_str("b")}, 2));
    show("op.==.bool-number", r_call("relational", "__binary_==", (RValue[]){r_bool(1), r_num(1)}, 2));
    show("op.==.string-number", r_call("relational", "__binary_==", (RValue[]){r_str("1"), r_num(1)}, 2));
    show("op.!=", r_call("relational", "__binary_!=", (RValue[]){r_num(1), r_num(2)}, 2));
    show("op.<", r_call("relational", "__binary_<", (RValue[]){r_num(1), r_num(2)}, 2));
    show("op.<=", r_call("relational", "__binary_<=", (RValue[]){r_num(2), r_num(2)}, 2));
    show("op.>", r_call("relational", "__binary_>", (RValue[]){r_num(1), r_num(2)}, 2));
    show("op.>=", r_call("relational", "__binary_>=", (RValue[]){r_num(2), r_num(2)}, 2));
    show("op.&&", r_call("logical", "__binary_&&", (RValue[]){r_num(2), r_bool(1)}, 2));
    show("op.&.false", r_call("logical", "__binary_&", (RValue[]){r_num(2), r_bool(0)}, 2));
    show("op.||", r_call("logical", "__binary_||", (RValue[]){r_num(0), r_bool(1)}, 2));
    show("op.|.false", r_call("logical", "__binary_|", (RValue[]){r_num(0), r_null()}, 2));

    show("name.c", v);
    show("name.c.joins", r_call("runtime", "c", (RValue[]){v, r_num(4), r_null(), v}, 4));
    show("name.c.numbers", r_call("runtime", "c", (RValue[]){r_bool(1), r_num(2.5)}, 2));
    show("name.c.texts", r_call("runtime", "c", (RValue[]){r_num(2.5), r_str("a"), r_bool(0)}, 3));
    show("name.c.texts.length", r_call("matrix", "length", (RValue[]){r_call("runtime", "c", (RValue[]){r_str("a"), v}, 2)}, 1));
    show("name.list", r_call("runtime", "list", (RValue[]){r_str("a"), r_bool(1)}, 2));
    show("name.length.vector", r_call("matrix", "length", (RValue[]){v}, 1));
    show("name.length.scalar", r_call("matrix", "length", (RValue[]){r_str("abc")}, 1));
    show("name.[", r_call("subset", "[", (RValue[]){v, r_num(2)}, 2));
    show("name.[[.out-of-range", r_call("subset", "[[", (RValue[]){v, r_num(4)}, 2));
    show("name.[.not-vector", r_call("subset", "[", (RValue[]){r_num(9), r_num(1)}, 2));
    show("name.sum", r_call("reduction", "sum", (RValue[]){v}, 1));
    show("name.prod", r_call("reduction", "prod", (RValue[]){v}, 1));
    show("name.mean", r_call("reduction", "mean", (RValue[]){v}, 1));
    show("name.min", r_call("reduction", "min", (RValue[]){v}, 1));
    show("name.max", r_call("reduction", "max", (RValue[]){v}, 1));
    show("name.sum.scalar", r_call("reduction", "sum", (RValue[]){r_str("x")}, 1));
    show("name.any", r_call("logical-reduction", "any", (RValue[]){r_bool(0), r_call("runtime", "c", (RValue[]){r_bool(0), r_bool(1)}, 2)}, 2));
    show("name.any.false", r_call("logical-reduction", "any", (RValue[]){r_call("runtime", "c", (RValue[]){r_num(0), r_bool(0)}, 2)}, 1));
    // In R, any over no values is false, while all over none, checked below, is true.
    show("name.any.none", r_call("logical-reduction", "any", (RValue[]){r_null()}, 1));
    show("name.all", r_call("logical-reduction", "all", (RValue[]){r_bool(1), r_call("runtime", "c", (RValue[]){r_num(2), r_num(-1)}, 2)}, 2));
    show("name.all.false", r_call("logical-reduction", "all", (RValue[]){r_call("runtime", "c", (RValue[]){r_bool(1), r_num(0), r_bool(1)}, 3)}, 1));
    show("name.all.none", r_call("logical-reduction", "all", (RValue[]){r_null()}, 1));
    show("name.sqrt", r_call("runtime", "sqrt", (RValue[]){r_num(16)}, 1));
    show("name.abs", r_call("runtime", "abs", (RValue[]){r_num(-2)}, 1));
    // The label is written by hand because the print call runs while show's arguments are
    // evaluated, before show writes its own label.
    printf("name.print\t");
    show("name.print.result", r_call("runtime", "print", (RValue[]){r_str("hi")}, 1));
    printf("name.print.several\t");
    r_call("runtime", "print", (RValue[]){r_str("x"), r_num(2.5), r_bool(1), lit(8, 1, "-3")}, 4);
    printf("name.print.none\t");
    r_call("runtime", "print", NULL, 0);

    show("kernel.predicate", r_call("predicate", "is.function", (RValue[]){r_num(1)}, 1));
    show("kernel.numeric-predicate", r_call("numeric-predicate", "is.finite", (RValue[]){r_num(1)}, 1));
    show("kernel.missingness", r_call("missingness", "is.na", (RValue[]){r_num(1)}, 1));
    show("kernel.random", r_call("random", "runif", (RValue[]){r_num(1)}, 1));
    show("kernel.datetime", r_call("datetime", "Sys.time", NULL, 0));
    show("kernel.replacement", r_call("replacement", "names<-", (RValue[]){v, r_num(1), r_num(9)}, 3));
    /* R's x[i] <- v gives a copy: v keeps its elements. */
    show("store.element", r_call("replacement", "[<-", (RValue[]){v, r_num(2), r_num(9)}, 3));
    show("store.element.after-last", r_call("replacement", "[<-", (RValue[]){v, r_num(4), r_num(7)}, 3));
    // R cuts the position 2.9 to 2, which is directly after the single element.
    show("store.element.text", r_call("replacement", "[<-", (RValue[]){r_str("a"), r_num(2.9), r_str("b")}, 3));
    // Must follow the stores: had one of them written into v, the change would show here.
    show("store.element.kept", v);

    truth("truth.zero", r_num(0));
    truth("truth.one", r_num(1));
    truth("truth.nan", r_num(NAN));
    truth("truth.string", r_str("yes"));
    truth("truth.vector", v);
    truth("truth.null", r_null());
    truth("truth.true", r_bool(1));
    truth("truth.false", r_bool(0));
    truth("truth.exact", lit(8, 1, "1"));

    show("print.fraction", r_num(2.5));
    show("print.large", r_num(1e20));
    show("print.true", r_bool(1));
    show("print.false", r_bool(0));
    show("print.null", r_null());
    show("print.exact.negative", lit(8, 1, "-1"));
    // This is 2^64 - 1, the largest unsigned 64-bit value, which a double cannot hold exactly.
    show("print.exact.unsigned", lit(64, 0, "18446744073709551615"));
    show("print.nested", r_call("combine", "list", (RValue[]){r_num(1), v, r_str("s")}, 3));

    {
        RValue total = r_num((double)0);
        // The sequence is evaluated once and the loop walks the copy. Of 1 to 4, the values above
        // 1 are added: 2 + 3 + 4 = 9.
        RValue items = __zdo_snapshot_1(r_call("language", "__binary_:", (RValue[]){r_num(1), r_num(4)}, 2));
        size_t i;
        for (i = 0; i < items.len; i++) {
            RValue x = items.v[i];
            if (r_truth(r_call("relational", "__binary_>", (RValue[]){x, r_num(1)}, 2))) {
                total = r_call("arithmetic", "__binary_+", (RValue[]){total, x}, 2);
            }
        }
        show("snapshot.sum", total);
        show("snapshot.null", r_num((double)__zdo_snapshot_1(r_null()).len));
        show("snapshot.scalar", __zdo_snapshot_1(r_str("one")));
        show("not", r_bool(!(r_truth(r_num(0)))));
        show("conditional", (r_truth(r_bool(1)) ? r_str("yes") : r_str("no")));
    }
    // The true quotient, 128, is one more than a signed 8-bit integer can hold.
    show("exact.8.divide", r_exact("integer.divide", 8, 1, "", (RValue[]){lit(8, 1, "-128"), lit(8, 1, "-1")}, 2));
    show("exact.format", r_exact("integer.format", 64, 0, "", (RValue[]){lit(64, 0, "18446744073709551615")}, 1));
    show("exact.shift.count", r_exact("integer.shift_left", 8, 0, "", (RValue[]){lit(8, 0, "1"), lit(64, 1, "7")}, 2));
    // The count 9 exceeds the 8 bits of the value and has a type of its own, unsigned 32-bit.
    show("exact.shift.count.signed", r_exact("integer.shift_right", 8, 1, "", (RValue[]){lit(8, 1, "-128"), lit(32, 0, "9")}, 2));
    show("exact.shift.count.negative", r_exact("integer.shift_left", 8, 0, "", (RValue[]){lit(8, 0, "1"), lit(32, 1, "-1")}, 2));
    // Tells the ways of dropping a fraction apart: cutting -7.9 toward zero gives -7, rounding
    // down gives -8.
    show("exact.convert.fraction", r_exact("integer.convert", 8, 1, "", (RValue[]){r_num(-7.9)}, 1));
    return 0;
}
