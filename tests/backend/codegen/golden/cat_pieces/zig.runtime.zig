<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 4 };
    rCall("runtime", "cat", &[_]RValue{RValue{ .str = "x=" }});
    rCall("runtime", "cat", &[_]RValue{x});
    rCall("runtime", "cat", &[_]RValue{RValue{ .str = "\n" }});
    rCall("runtime", "cat", &[_]RValue{RValue{ .str = "sum" }, rCall("arithmetic", "__binary_+", &[_]RValue{x, RValue{ .num = 2.5 }}), RValue{ .str = "\n" }});
}
