const std = @import("std");

const RValue = union(enum) {
    null,
    num: f64,
    boolean: bool,
    str: []const u8,
    vec: []const RValue,
};

fn rNum(v: RValue) f64 {
    return switch (v) {
        .num => |x| x,
        .boolean => |b| if (b) 1.0 else 0.0,
        else => std.math.nan(f64),
    };
}

fn rTruth(v: RValue) bool {
    return switch (v) {
        .null => false,
        .num => |x| x != 0,
        .boolean => |b| b,
        .str => |s| s.len > 0,
        .vec => |items| items.len > 0,
    };
}

fn rIter(v: RValue) []const RValue {
    switch (v) {
        .vec => |items| return items,
        else => {
            const items = std.heap.page_allocator.alloc(RValue, 1) catch @panic("allocation failed");
            items[0] = v;
            return items;
        },
    }
}

fn rCombine(a: []const RValue) RValue {
    const allocator = std.heap.page_allocator;
    var items = std.ArrayList(RValue).init(allocator);
    var text = false;
    var numbers = false;
    for (a) |v| {
        switch (v) {
            .null => {},
            .vec => |inner| items.appendSlice(inner) catch @panic("allocation failed"),
            else => items.append(v) catch @panic("allocation failed"),
        }
    }
    for (items.items) |item| {
        switch (item) {
            .str => text = true,
            .num => numbers = true,
            else => {},
        }
    }
    for (items.items) |*item| {
        switch (item.*) {
            .num => |x| if (text) {
                item.* = .{ .str = std.fmt.allocPrint(allocator, "{d}", .{x}) catch @panic("allocation failed") };
            },
            .boolean => |b| if (text) {
                item.* = .{ .str = if (b) "TRUE" else "FALSE" };
            } else if (numbers) {
                item.* = .{ .num = if (b) 1.0 else 0.0 };
            },
            else => {},
        }
    }
    return .{ .vec = items.toOwnedSlice() catch @panic("allocation failed") };
}

// A program writes to standard output (std.debug.print writes to standard
// error).
fn rOut(comptime format: []const u8, args: anytype) void {
    std.io.getStdOut().writer().print(format, args) catch @panic("cannot write to standard output");
}

fn rWrite(v: RValue) void {
    switch (v) {
        .null => rOut("NULL", .{}),
        .num => |x| rOut("{d}", .{x}),
        .boolean => |b| rOut("{s}", .{if (b) "TRUE" else "FALSE"}),
        .str => |s| rOut("{s}", .{s}),
        .vec => |items| {
            var first = true;
            for (items) |item| {
                if (!first) rOut(" ", .{});
                first = false;
                rWrite(item);
            }
        },
    }
}

fn rPrint(v: RValue) void {
    rWrite(v);
    rOut("\n", .{});
}

fn rRange(x: f64, y: f64) RValue {
    const distance = if (y > x) y - x else x - y;
    if (std.math.isNan(distance) or std.math.isInf(distance)) @panic("allocation failed");
    var count: usize = 0;
    var d: f64 = 0;
    while (d <= distance) : (d += 1) count += 1;
    const items = std.heap.page_allocator.alloc(RValue, count) catch @panic("allocation failed");
    const step: f64 = if (x > y) -1 else 1;
    var value = x;
    for (items) |*item| {
        item.* = .{ .num = value };
        value += step;
    }
    return .{ .vec = items };
}

fn rMod(x: f64, y: f64) f64 {
    if (y == 0 or std.math.isInf(x) or std.math.isNan(x) or std.math.isNan(y)) return std.math.nan(f64);
    return x - @floor(x / y) * y;
}

fn rSameText(a: RValue, b: RValue) ?bool {
    switch (a) {
        .str => |s| switch (b) {
            .str => |t| return std.mem.eql(u8, s, t),
            else => return null,
        },
        else => return null,
    }
}

fn rBinary(op: []const u8, a: RValue, b: RValue) RValue {
    const x = rNum(a);
    const y = rNum(b);
    if (std.mem.eql(u8, op, "^") or std.mem.eql(u8, op, "**")) return .{ .num = std.math.pow(f64, x, y) };
    if (std.mem.eql(u8, op, "%%")) return .{ .num = rMod(x, y) };
    if (std.mem.eql(u8, op, "&") or std.mem.eql(u8, op, "&&")) return .{ .boolean = rTruth(a) and rTruth(b) };
    if (std.mem.eql(u8, op, "|") or std.mem.eql(u8, op, "||")) return .{ .boolean = rTruth(a) or rTruth(b) };
    // Two texts compare by their characters.
    if (rSameText(a, b)) |same| {
        if (std.mem.eql(u8, op, "==")) return .{ .boolean = same };
        if (std.mem.eql(u8, op, "!=")) return .{ .boolean = !same };
    }
    if (std.mem.eql(u8, op, "+")) return .{ .num = x + y };
    if (std.mem.eql(u8, op, "-")) return .{ .num = x - y };
    if (std.mem.eql(u8, op, "*")) return .{ .num = x * y };
    if (std.mem.eql(u8, op, "/")) return .{ .num = x / y };
    if (std.mem.eql(u8, op, "%/%")) return .{ .num = @floor(x / y) };
    if (std.mem.eql(u8, op, ":")) return rRange(x, y);
    if (std.mem.eql(u8, op, "==")) return .{ .boolean = x == y };
    if (std.mem.eql(u8, op, "!=")) return .{ .boolean = x != y };
    if (std.mem.eql(u8, op, "<")) return .{ .boolean = x < y };
    if (std.mem.eql(u8, op, "<=")) return .{ .boolean = x <= y };
    if (std.mem.eql(u8, op, ">")) return .{ .boolean = x > y };
    if (std.mem.eql(u8, op, ">=")) return .{ .boolean = x >= y };
    @panic("unsupported runtime operation");
}

fn rRint(x: f64) f64 {
    var r = @floor(x + 0.5);
    if (r - x == 0.5 and @mod(r, 2.0) != 0) r -= 1;
    return r;
}

fn rRoundDigits(x: f64, digits: f64) f64 {
    const d = @floor(digits + 0.5);
    if (std.math.isNan(x) or std.math.isInf(x) or std.math.isNan(d) or d > 15) return x;
    if (d == 0) return rRint(x);
    if (d < -308) return x * 0;
    var y: f64 = 0;
    var lo: f64 = 0;
    var hi: f64 = 0;
    if (d > 0) {
        const p = std.math.pow(f64, 10, d);
        y = x * p;
        if (std.math.isInf(y)) return x;
        lo = @floor(y) / p;
        hi = @ceil(y) / p;
    } else {
        const p = std.math.pow(f64, 10, -d);
        y = x / p;
        lo = @floor(y) * p;
        hi = @ceil(y) * p;
    }
    if (x - lo < hi - x) return lo;
    if (hi - x < x - lo) return hi;
    return if (@mod(@floor(y), 2.0) == 0) lo else hi;
}

fn rSignif(x: f64, digits: f64) f64 {
    var d = @floor(digits + 0.5);
    if (std.math.isNan(d)) return x;
    if (d < 1) d = 1;
    if (std.math.isNan(x) or std.math.isInf(x) or x == 0 or d > 15) return x;
    const s: f64 = if (x < 0) -1 else 1;
    const ax = if (x < 0) -x else x;
    const e = d - 1 - @floor(@log10(ax));
    if (e > 308) return x;
    if (e > 0) {
        const p = std.math.pow(f64, 10, e);
        return s * rRint(ax * p) / p;
    }
    const p = std.math.pow(f64, 10, -e);
    return s * rRint(ax / p) * p;
}

// gamma and lgamma by Lanczos' approximation (g = 7, nine terms; a whole
// number's gamma is its factorial), digamma and trigamma by their
// asymptotic series once the recurrence has lifted x to 10 or more; a
// negative x goes through the reflection formulas.
const r_lanczos = [_]f64{ 0.99999999999980993, 676.5203681218851, -1259.1392167224028, 771.32342877765313, -176.61502916214059, 12.507343278686905, -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7 };

fn rLanczosSum(x: f64) f64 {
    var acc = r_lanczos[0];
    for (r_lanczos[1..], 1..) |term, i| acc += term / (x + @as(f64, @floatFromInt(i)));
    return acc;
}

fn rGammaAbove(x: f64) f64 {
    if (x > 171.7) return std.math.inf(f64);
    if (x == @floor(x)) {
        var product: f64 = 1;
        var k: f64 = 2;
        while (k < x) : (k += 1) product *= k;
        return product;
    }
    const base = x + 6.5;
    const half = std.math.pow(f64, base, (x - 0.5) / 2);
    return @sqrt(2 * std.math.pi) * half * (half * @exp(-base)) * rLanczosSum(x - 1);
}

fn rGamma(x: f64) f64 {
    if (std.math.isNan(x)) return x;
    if (x <= 0 and x == @floor(x)) return std.math.nan(f64);
    if (x < 0.5) return std.math.pi / (@sin(std.math.pi * x) * rGammaAbove(1 - x));
    return rGammaAbove(x);
}

fn rLgammaAbove(x: f64) f64 {
    if (x == 1 or x == 2) return 0;
    const base = x + 6.5;
    return 0.5 * @log(2 * std.math.pi) + (x - 0.5) * @log(base) - base + @log(rLanczosSum(x - 1));
}

fn rLgamma(x: f64) f64 {
    if (std.math.isNan(x)) return x;
    if (x <= 0 and x == @floor(x)) return std.math.inf(f64);
    if (x < 0.5) {
        const sine = @sin(std.math.pi * x);
        return @log(std.math.pi / (if (sine < 0) -sine else sine)) - rLgammaAbove(1 - x);
    }
    return rLgammaAbove(x);
}

fn rDigamma(v: f64) f64 {
    if (std.math.isNan(v)) return v;
    if (v <= 0 and v == @floor(v)) return std.math.nan(f64);
    var x = v;
    var acc: f64 = 0;
    if (x < 0) {
        acc = -std.math.pi / @tan(std.math.pi * x);
        x = 1 - x;
    }
    while (x < 10) : (x += 1) acc -= 1 / x;
    const inv = 1 / (x * x);
    return acc + @log(x) - 0.5 / x -
        inv * (1.0 / 12.0 - inv * (1.0 / 120.0 - inv * (1.0 / 252.0 - inv * (1.0 / 240.0 - inv * (1.0 / 132.0 - inv * (691.0 / 32760.0))))));
}

fn rTrigamma(v: f64) f64 {
    if (std.math.isNan(v)) return v;
    if (v <= 0 and v == @floor(v)) return std.math.inf(f64);
    var x = v;
    var reflected: f64 = 0;
    var flip: f64 = 1;
    var acc: f64 = 0;
    if (x < 0) {
        const sine = @sin(std.math.pi * x);
        reflected = std.math.pi * std.math.pi / (sine * sine);
        flip = -1;
        x = 1 - x;
    }
    while (x < 10) : (x += 1) acc += 1 / (x * x);
    const inv = 1 / (x * x);
    acc += 1 / x + inv / 2 +
        inv / x * (1.0 / 6.0 - inv * (1.0 / 30.0 - inv * (1.0 / 42.0 - inv * (1.0 / 30.0 - inv * (5.0 / 66.0 - inv * (691.0 / 2730.0))))));
    return reflected + flip * acc;
}

// The numeric functions of one argument; round, signif and log take an
// optional second (digits, digits, base). Null for any other name.
fn rMath(n: []const u8, x: f64, has_y: bool, y: f64) ?f64 {
    if (std.mem.eql(u8, n, "round")) return rRoundDigits(x, if (has_y) y else 0);
    if (std.mem.eql(u8, n, "signif")) return rSignif(x, if (has_y) y else 6);
    if (std.mem.eql(u8, n, "log")) {
        if (!has_y) return @log(x);
        if (y == 10) return @log10(x);
        if (y == 2) return @log2(x);
        return @log(x) / @log(y);
    }
    if (std.mem.eql(u8, n, "log10")) return @log10(x);
    if (std.mem.eql(u8, n, "log2")) return @log2(x);
    if (std.mem.eql(u8, n, "abs")) return if (x < 0) -x else x;
    if (std.mem.eql(u8, n, "floor")) return @floor(x);
    if (std.mem.eql(u8, n, "ceiling")) return @ceil(x);
    if (std.mem.eql(u8, n, "sqrt")) return @sqrt(x);
    if (std.mem.eql(u8, n, "sign")) return if (x > 0) 1 else if (x < 0) -1 else x;
    if (std.mem.eql(u8, n, "trunc")) return @trunc(x);
    if (std.mem.eql(u8, n, "exp")) return @exp(x);
    if (std.mem.eql(u8, n, "sin")) return @sin(x);
    if (std.mem.eql(u8, n, "cos")) return @cos(x);
    if (std.mem.eql(u8, n, "gamma")) return rGamma(x);
    if (std.mem.eql(u8, n, "lgamma")) return rLgamma(x);
    if (std.mem.eql(u8, n, "digamma")) return rDigamma(x);
    if (std.mem.eql(u8, n, "trigamma")) return rTrigamma(x);
    return null;
}

// Element by element over a vector.
fn rMathApply(n: []const u8, x: RValue, has_y: bool, y: f64) RValue {
    switch (x) {
        .vec => |items| {
            const out = std.heap.page_allocator.alloc(RValue, items.len) catch @panic("allocation failed");
            for (items, 0..) |item, i| out[i] = rMathApply(n, item, has_y, y);
            return .{ .vec = out };
        },
        else => return .{ .num = rMath(n, rNum(x), has_y, y) orelse std.math.nan(f64) },
    }
}

// nchar of texts: the characters (Unicode code points of UTF-8 text) of each.
fn rNchar(x: RValue) RValue {
    switch (x) {
        .vec => |items| {
            const out = std.heap.page_allocator.alloc(RValue, items.len) catch @panic("allocation failed");
            for (items, 0..) |item, i| out[i] = rNchar(item);
            return .{ .vec = out };
        },
        .str => |s| {
            var count: f64 = 0;
            for (s) |byte| {
                if (byte & 0xC0 != 0x80) count += 1;
            }
            return .{ .num = count };
        },
        else => @panic("unsupported runtime operation"),
    }
}

fn rCall(kernel: []const u8, n: []const u8, a: []const RValue) RValue {
    _ = kernel;
    if (std.mem.startsWith(u8, n, "__binary_") and a.len == 2) return rBinary(n[9..], a[0], a[1]);
    if (std.mem.startsWith(u8, n, "__unary_") and a.len == 1) {
        if (std.mem.eql(u8, n[8..], "-")) return .{ .num = -rNum(a[0]) };
        if (std.mem.eql(u8, n[8..], "!")) return .{ .boolean = !rTruth(a[0]) };
    }
    if (std.mem.eql(u8, n, "c")) return rCombine(a);
    if (std.mem.eql(u8, n, "list")) {
        const items = std.heap.page_allocator.dupe(RValue, a) catch @panic("allocation failed");
        return .{ .vec = items };
    }
    if (std.mem.eql(u8, n, "print")) {
        const value: RValue = if (a.len > 0) a[0] else RValue.null;
        if (a.len < 2) {
            rPrint(value);
            return value;
        }
        var leading = true;
        for (a) |item| {
            if (!leading) rOut(" ", .{});
            leading = false;
            rWrite(item);
        }
        rOut("\n", .{});
        return value;
    }
    if (std.mem.eql(u8, n, "cat")) {
        for (a, 0..) |item, i| {
            if (i > 0) rOut(" ", .{});
            rWrite(item);
        }
        return RValue.null;
    }
    if (std.mem.eql(u8, n, "length") and a.len == 1) {
        var count: f64 = 0;
        for (rIter(a[0])) |_| count += 1;
        return .{ .num = count };
    }
    if ((std.mem.eql(u8, n, "[") or std.mem.eql(u8, n, "[[")) and a.len == 2) {
        const at = rNum(a[1]);
        switch (a[0]) {
            .vec => |items| {
                var position: f64 = 1;
                for (items) |item| {
                    if (position == at) return item;
                    position += 1;
                }
                return RValue.null;
            },
            else => return RValue.null,
        }
    }
    if (std.mem.eql(u8, n, "nchar") and a.len == 1) return rNchar(a[0]);
    if (a.len >= 1 and a.len <= 2 and rMath(n, 0, false, 0) != null) {
        return rMathApply(n, a[0], a.len == 2, if (a.len == 2) rNum(a[1]) else 0);
    }
    @panic("unsupported runtime operation");
}
