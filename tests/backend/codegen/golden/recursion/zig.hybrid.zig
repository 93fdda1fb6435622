const std = @import("std");


pub fn main() !void {
    const fact = struct { fn call(n: f64) f64 {
        if ((n <= 1)) {
            return 1;
        }
        return (n * call((n - 1)));
    } }.call;
    std.debug.print("{any}\n", .{fact(5)});
    std.debug.print("{any}\n", .{fact(10)});
}
