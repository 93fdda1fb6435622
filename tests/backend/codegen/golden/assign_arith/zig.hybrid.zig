const std = @import("std");


pub fn main() !void {
    var x = 10;
    var y = 4;
    var z = ((x + y) / y);
    std.debug.print("{any}\n", .{z});
    var w = ((x * y) - 3);
    std.debug.print("{any}\n", .{w});
}
