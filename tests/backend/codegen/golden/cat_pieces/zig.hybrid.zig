const std = @import("std");


pub fn main() !void {
    var x = 4;
    std.debug.print("{s}", .{"x="});
    std.debug.print("{any}", .{x});
    std.debug.print("{s}", .{"\n"});
    std.debug.print("{s} {any} {s}", .{"sum", (x + 2.5), "\n"});
}
