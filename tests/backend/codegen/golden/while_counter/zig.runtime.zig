<<prelude>>

pub fn main() !void {
    var i = RValue{ .num = 0 };
    while (rTruth(rCall("relational", "__binary_<", &[_]RValue{i, RValue{ .num = 3 }}))) {
        i = rCall("arithmetic", "__binary_+", &[_]RValue{i, RValue{ .num = 1 }});
    }
    _ = rCall("runtime", "print", &[_]RValue{i});
}
