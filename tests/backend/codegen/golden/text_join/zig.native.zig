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
    const n: f64 = 7.0;
    const s: []const u8 = uastPaste(.{"n=", n, " half=", (n / 2.0)});
    uastWrite(uastPaste(.{s, "\n"}));
    uastWrite(uastPaste(.{uastPaste(.{s, "!", s}), "\n"}));
    uastWrite(uastPaste(.{uastPaste(.{"big=", ((n * 1000000.0) + 0.0), " d=", (n - 4.0), " e=", (n * 1.0E7)}), "\n"}));
}
