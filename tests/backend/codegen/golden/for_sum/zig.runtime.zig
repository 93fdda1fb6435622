<<prelude>>

pub fn main() !void {
    var v = rCall("runtime", "c", &[_]RValue{RValue{ .num = 1 }, RValue{ .num = 2 }, RValue{ .num = 3 }});
    var s = RValue{ .num = 0 };
    for (rIter(v)) |x| {
        s = rCall("arithmetic", "__binary_+", &[_]RValue{s, x});
    }
    _ = rCall("runtime", "print", &[_]RValue{s});
}
