const std = @import("std");


pub fn main() !void {
    var x = 3;
    if ((x > 5)) {
        std.debug.print("{s}\n", .{"big"});
    }
    else {
        if ((x > 2)) {
            std.debug.print("{s}\n", .{"medium"});
        }
        else {
            std.debug.print("{s}\n", .{"small"});
        }
    }
}
