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

fn uastText(buf: []u8, v: anytype) []const u8 {
    switch (@typeInfo(@TypeOf(v))) {
        .Bool => return if (v) "TRUE" else "FALSE",
        .Int, .ComptimeInt => return std.fmt.bufPrint(buf, "{d}", .{v}) catch unreachable,
        .Float, .ComptimeFloat => return uastNumberText(buf, @as(f64, v)),
        else => return v,
    }
}

fn uastPaste(values: anytype) []const u8 {
    var out = std.ArrayList(u8).init(uast_text_arena.allocator());
    inline for (values) |v| {
        var buf: [512]u8 = undefined;
        out.appendSlice(uastText(&buf, v)) catch @panic("out of memory");
    }
    return out.toOwnedSlice() catch @panic("out of memory");
}

pub fn main() !void {
    var n = 7;
    var s: []const u8 = uastPaste(.{"n=", n, " half=", (n / 2.0)});
    std.debug.print("{s}\n", .{s});
    std.debug.print("{s}\n", .{uastPaste(.{s, "!", s})});
}
