<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 4 };
    var y = rCall("arithmetic", "__binary_*", &[_]RValue{x, RValue{ .num = 2 }});
    _ = rCall("runtime", "print", &[_]RValue{y});
    var m = rCall("reduction", "max", &[_]RValue{rCall("runtime", "c", &[_]RValue{x, RValue{ .num = 7 }})});
    _ = rCall("runtime", "print", &[_]RValue{m});
    var v = rCall("runtime", "c", &[_]RValue{RValue{ .num = 1 }, RValue{ .num = 2 }, RValue{ .num = 3 }});
    _ = rCall("runtime", "print", &[_]RValue{rCall("reduction", "sum", &[_]RValue{v})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_+", &[_]RValue{x, y})});
}
