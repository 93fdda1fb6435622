<<prelude>>
fn uastSumF64(v: []const f64) f64 { var s:f64=0; for(v)|x|{s+=x;} return s; }

pub fn main() !void {
    var x = 4;
    var y = (x * 2);
    std.debug.print("{any}\n", .{y});
    var m = rCall("reduction", "max", &[_]RValue{RValue{ .num = 3 }, RValue{ .num = 7 }});
    std.debug.print("{any}\n", .{m});
    var v = [_]f64{1, 2, 3};
    std.debug.print("{any}\n", .{uastSumF64(v[0..])});
    std.debug.print("{any}\n", .{(x + y)});
}
