const std = @import("std");


pub fn main() !void {
    const add = struct { fn call(a: f64, b: f64) f64 {
        return (a + b);
    } }.call;
    std.debug.print("{any}\n", .{__zdo_block_3: { const __zdo_arg_1 = 1; const __zdo_arg_2 = 2; break :__zdo_block_3 (__zdo_arg_1 + __zdo_arg_2); }});
    std.debug.print("{any}\n", .{__zdo_block_6: { const __zdo_arg_4 = 3; const __zdo_arg_5 = 4; break :__zdo_block_6 (__zdo_arg_4 + __zdo_arg_5); }});
}
