<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 2 };
    var y = rCall("arithmetic", "__binary_+", &[_]RValue{rCall("arithmetic", "__binary_*", &[_]RValue{x, RValue{ .num = 3 }}), RValue{ .num = 0 }});
    _ = rCall("runtime", "print", &[_]RValue{y});
    var d = RValue{ .num = 3.0 };
    _ = rCall("runtime", "print", &[_]RValue{d});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_/", &[_]RValue{x, RValue{ .num = 2 }})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_/", &[_]RValue{x, RValue{ .num = 3 }})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_*", &[_]RValue{d, RValue{ .num = 1e16 }})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_/", &[_]RValue{RValue{ .num = 1e-7 }, RValue{ .num = 2 }})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_*", &[_]RValue{rCall("arithmetic", "__binary_*", &[_]RValue{RValue{ .num = -1 }, d}), RValue{ .num = 0.0 }})});
    var big = rCall("arithmetic", "__binary_*", &[_]RValue{RValue{ .num = 1e308 }, RValue{ .num = 10 }});
    _ = rCall("runtime", "print", &[_]RValue{big});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_-", &[_]RValue{big, big})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_/", &[_]RValue{d, RValue{ .num = 8 }})});
    _ = rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_+", &[_]RValue{rCall("arithmetic", "__binary_*", &[_]RValue{y, RValue{ .num = 1000000 }}), RValue{ .num = 0 }})});
}
