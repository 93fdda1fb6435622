<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 2 };
    var y = rCall("arithmetic", "__binary_*", &[_]RValue{x, RValue{ .num = 3 }});
    _ = rCall("runtime", "print", &[_]RValue{y});
}
