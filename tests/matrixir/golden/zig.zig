const std = @import("std");

fn add(a: i32, b: i32) i32 {
    return a + b;
}

pub fn main() void {
    const x: i32 = 10;
    const y = x * 2 + 1;
    if (x > 5) {
        std.debug.print("big\n", .{});
    } else if (x > 2) {
        std.debug.print("medium\n", .{});
    } else {
        std.debug.print("small\n", .{});
    }
    var i: i32 = 0;
    while (i < 3) {
        i += 1;
    }
    for (0..3) |k| {
        std.debug.print("{d}\n", .{k});
    }
    const items = [_]i32{ 1, 2, 3 };
    for (items) |item| {
        std.debug.print("{d}\n", .{item});
    }
    std.debug.print("{d}\n", .{items[0]});
    std.debug.print("{d}\n", .{add(x, y)});
    var p: i32 = 5;
    p += 2;
    std.debug.print("{d} {d}\n", .{ p, p + 1 });
    const big = if (p > 3) p else 3;
    std.debug.print("{d}\n", .{big});
}
