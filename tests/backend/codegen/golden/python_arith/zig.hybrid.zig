const std = @import("std");


pub fn main() !void {
    var x = 2;
    var y = (x * 3);
    std.debug.print("{any}\n", .{y});
}
