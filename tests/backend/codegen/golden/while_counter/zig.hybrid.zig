const std = @import("std");


pub fn main() !void {
    var i = 0;
    while ((i < 3)) {
        i = (i + 1);
    }
    std.debug.print("{any}\n", .{i});
}
