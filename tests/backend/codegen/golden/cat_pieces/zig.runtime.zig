<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 4 };
    _ = rCall("runtime", "cat", &[_]RValue{RValue{ .str = "x=" }});
    _ = rCall("runtime", "cat", &[_]RValue{x});
    _ = rCall("runtime", "cat", &[_]RValue{RValue{ .str = "\n" }});
    _ = rCall("runtime", "cat", &[_]RValue{RValue{ .str = "sum" }, rCall("arithmetic", "__binary_+", &[_]RValue{x, RValue{ .num = 2.5 }}), RValue{ .str = "\n" }});
}
