<<prelude>>

pub fn main() !void {
    var x = RValue{ .num = 3 };
    if (rTruth(rCall("relational", "__binary_>", &[_]RValue{x, RValue{ .num = 5 }}))) {
        _ = rCall("runtime", "print", &[_]RValue{RValue{ .str = "big" }});
    }
    else {
        if (rTruth(rCall("relational", "__binary_>", &[_]RValue{x, RValue{ .num = 2 }}))) {
            _ = rCall("runtime", "print", &[_]RValue{RValue{ .str = "medium" }});
        }
        else {
            _ = rCall("runtime", "print", &[_]RValue{RValue{ .str = "small" }});
        }
    }
}
