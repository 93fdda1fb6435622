const std = @import("std");


pub fn main() !void {
    const total = struct { fn call(n: f64) f64 {
        var s = 0;
        var i = 0;
        while ((i < n)) {
            i = (i + 1);
            s = (s + i);
        }
        return s;
    } }.call;
    std.debug.print("{any}\n", .{total(4)});
}
