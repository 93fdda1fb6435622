<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 10 };
    var y = RValue{ .num = 4 };
    var z = rCall("arithmetic", "__binary_/", &[_]RValue{rCall("arithmetic", "__binary_+", &[_]RValue{x, y}), y});
    _ = rCall("runtime", "print", &[_]RValue{z});
    var w = rCall("arithmetic", "__binary_-", &[_]RValue{rCall("arithmetic", "__binary_*", &[_]RValue{x, y}), RValue{ .num = 3 }});
    _ = rCall("runtime", "print", &[_]RValue{w});
}
