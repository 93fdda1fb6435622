const std = @import("std");

var uast_text_arena = std.heap.ArenaAllocator.init(std.heap.page_allocator);

fn uastNumberText(buf: []u8, x: f64) []const u8 {
    if (std.math.isNan(x)) return "NaN";
    if (std.math.isInf(x)) return if (x > 0) "Inf" else "-Inf";
    if (x > -1e15 and x < 1e15 and x == @trunc(x)) {
        return std.fmt.bufPrint(buf, "{d}", .{@as(i64, @intFromFloat(x))}) catch unreachable;
    }
    const rounded = std.fmt.parseFloat(f64, std.fmt.bufPrint(buf, "{e:.14}", .{x}) catch unreachable) catch x;
    return std.fmt.bufPrint(buf, "{d}", .{rounded}) catch (std.fmt.bufPrint(buf, "{e}", .{rounded}) catch unreachable);
}

fn uastAppend(out: *std.ArrayList(u8), v: anytype) void {
    switch (@typeInfo(@TypeOf(v))) {
        .Bool => out.appendSlice(if (v) "TRUE" else "FALSE") catch @panic("out of memory"),
        .Int, .ComptimeInt => out.writer().print("{d}", .{v}) catch @panic("out of memory"),
        .Float, .ComptimeFloat => {
            var buf: [512]u8 = undefined;
            out.appendSlice(uastNumberText(&buf, @as(f64, v))) catch @panic("out of memory");
        },
        .Array => |info| {
            if (info.child == u8) {
                out.appendSlice(&v) catch @panic("out of memory");
            } else {
                for (v, 0..) |item, i| {
                    if (i > 0) out.append(' ') catch @panic("out of memory");
                    uastAppend(out, item);
                }
            }
        },
        .Pointer => |info| {
            if (info.size != .Slice) {
                uastAppend(out, v.*);
            } else if (info.child == u8) {
                out.appendSlice(v) catch @panic("out of memory");
            } else {
                for (v, 0..) |item, i| {
                    if (i > 0) out.append(' ') catch @panic("out of memory");
                    uastAppend(out, item);
                }
            }
        },
        else => @compileError("no text form of " ++ @typeName(@TypeOf(v))),
    }
}

fn uastPaste(values: anytype) []const u8 {
    var out = std.ArrayList(u8).init(uast_text_arena.allocator());
    inline for (values) |v| uastAppend(&out, v);
    return out.toOwnedSlice() catch @panic("out of memory");
}

fn uastWrite(text: []const u8) void {
    std.io.getStdOut().writer().writeAll(text) catch @panic("cannot write to standard output");
}

pub fn main() !void {
    const x: f64 = 2.0;
    const y: f64 = ((x * 3.0) + 0.0);
    uastWrite(uastPaste(.{y, "\n"}));
    const d: f64 = 3.0;
    uastWrite(uastPaste(.{d, "\n"}));
    uastWrite(uastPaste(.{(x / 2.0), "\n"}));
    uastWrite(uastPaste(.{(x / 3.0), "\n"}));
    uastWrite(uastPaste(.{(d * 1e16), "\n"}));
    uastWrite(uastPaste(.{(1e-7 / 2.0), "\n"}));
    uastWrite(uastPaste(.{((-d) * 0.0), "\n"}));
    const big: f64 = (1e308 * 10.0);
    uastWrite(uastPaste(.{big, "\n"}));
    uastWrite(uastPaste(.{(big - big), "\n"}));
    uastWrite(uastPaste(.{(d / 8.0), "\n"}));
    uastWrite(uastPaste(.{((y * 1000000.0) + 0.0), "\n"}));
}
