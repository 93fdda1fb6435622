const std = @import("std");


pub fn main() !void {
    var v = [_]f64{1, 2, 3};
    var s = 0;
    for (v) |x| {
        s = (s + x);
    }
    std.debug.print("{any}\n", .{s});
}
