const std = @import("std");

fn ping(n: f64) f64 {
    if ((n <= 0)) {
        return 0;
    }
    return (1 + pong((n - 1)));
}

fn pong(n: f64) f64 {
    if ((n <= 0)) {
        return 0;
    }
    return (2 + ping((n - 1)));
}

pub fn main() !void {
    std.debug.print("{any}\n", .{ping(5)});
    std.debug.print("{any}\n", .{pong(4)});
}
