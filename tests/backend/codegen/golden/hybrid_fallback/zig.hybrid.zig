<<prelude>>
fn uastSumF64(v: []const f64) f64 { var s:f64=0; for(v)|x|{s+=x;} return s; }

pub fn main() !void {
    var x = RValue{ .num = 4 };
    var y = rCall("arithmetic", "__binary_*", &[_]RValue{x, RValue{ .num = 2 }});
    rCall("runtime", "print", &[_]RValue{y});
    var m = rCall("reduction", "max", &[_]RValue{rCall("runtime", "c", &[_]RValue{x, RValue{ .num = 7 }})});
    rCall("runtime", "print", &[_]RValue{m});
    var v = [_]f64{1, 2, 3};
    std.debug.print("{any}\n", .{uastSumF64(v[0..])});
    rCall("runtime", "print", &[_]RValue{rCall("arithmetic", "__binary_+", &[_]RValue{x, y})});
}
