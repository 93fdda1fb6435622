import java.util.*;

final class Zdr {
    private Zdr() {}

    static final class RValue {
        static final RValue NULL = null;
        final Double n;

        RValue(double x) { n = x; }

        @Override
        public String toString() { return Zdr.numberText(n); }

        @Override
        public boolean equals(Object other) { return other instanceof RValue && ((RValue) other).n.equals(n); }

        @Override
        public int hashCode() { return n.hashCode(); }
    }

    static String numberText(double x) {
        if (!Double.isNaN(x) && !Double.isInfinite(x) && x == Math.floor(x) && Math.abs(x) < 9e15) {
            return Long.toString((long) x);
        }
        return Double.toString(x);
    }

    static double num(Object v) {
        if (v instanceof RValue) return ((RValue) v).n;
        if (v instanceof Number) return ((Number) v).doubleValue();
        return Double.NaN;
    }

    static boolean rTruth(Object v) { return v != null && !Boolean.FALSE.equals(v); }

    static Iterable<Object> rIter(Object v) {
        if (v instanceof Object[]) return Arrays.asList((Object[]) v);
        return Collections.singletonList(v);
    }

    static void discard(Object v) {}

    static String text(Object v) {
        if (v instanceof Object[]) {
            StringBuilder out = new StringBuilder("[");
            Object[] items = (Object[]) v;
            for (int i = 0; i < items.length; i++) {
                if (i > 0) out.append(", ");
                out.append(text(items[i]));
            }
            return out.append("]").toString();
        }
        return String.valueOf(v);
    }

    static Object[] combine(Object[] a) {
        List<Object> items = new ArrayList<>();
        boolean text = false, numbers = false;
        for (Object v : a) {
            if (v == null) continue;
            for (Object item : rIter(v)) {
                if (item instanceof String) text = true;
                if (item instanceof RValue || item instanceof Number || item instanceof RExact) numbers = true;
                items.add(item);
            }
        }
        for (int i = 0; i < items.size(); i++) {
            Object item = items.get(i);
            if (text && item instanceof Boolean) items.set(i, (Boolean) item ? "TRUE" : "FALSE");
            else if (text && (item instanceof RValue || item instanceof Number)) items.set(i, numberText(num(item)));
            else if (text && item instanceof RExact) items.set(i, text(item));
            else if (numbers && item instanceof Boolean) items.set(i, new RValue((Boolean) item ? 1 : 0));
        }
        return items.toArray();
    }

    private static Object[] range(double x, double y) {
        if (Double.isNaN(x) || Double.isNaN(y) || Double.isInfinite(x) || Double.isInfinite(y)) return new Object[0];
        int count = (int) Math.min(Math.floor(Math.abs(y - x)) + 1, Integer.MAX_VALUE - 8);
        double step = x > y ? -1 : 1;
        Object[] out = new Object[count];
        for (int i = 0; i < count; i++) out[i] = new RValue(x + step * i);
        return out;
    }

    private static final Object UNKNOWN = new Object();

    private static Object binary(String op, Object a, Object b) {
        double x = num(a), y = num(b);
        switch (op) {
            case "+": return new RValue(x + y);
            case "-": return new RValue(x - y);
            case "*": return new RValue(x * y);
            case "/": return new RValue(x / y);
            case "^": case "**": return new RValue(Math.pow(x, y));
            case "%%": return new RValue(x % y);
            case "%/%": return new RValue(Math.floor(x / y));
            case ":": return range(x, y);
            case "==": case "!=": {
                boolean equal = (a instanceof String && b instanceof String) || (a instanceof Boolean && b instanceof Boolean) ? a.equals(b) : x == y;
                return op.equals("==") == equal;
            }
            case "<": return x < y;
            case "<=": return x <= y;
            case ">": return x > y;
            case ">=": return x >= y;
            default: return UNKNOWN;
        }
    }

    private static Object reduce(String n, Object v) {
        List<Double> xs = new ArrayList<>();
        for (Object item : rIter(v)) xs.add(num(item));
        double acc;
        switch (n) {
            case "sum": case "mean":
                acc = 0;
                for (double x : xs) acc += x;
                return new RValue(n.equals("mean") ? (xs.isEmpty() ? Double.NaN : acc / xs.size()) : acc);
            case "prod":
                acc = 1;
                for (double x : xs) acc *= x;
                return new RValue(acc);
            default:
                if (xs.isEmpty()) return new RValue(Double.NaN);
                acc = xs.get(0);
                for (double x : xs) acc = n.equals("min") ? Math.min(acc, x) : Math.max(acc, x);
                return new RValue(acc);
        }
    }

    static Object rCall(String kernel, String n, Object[] a) {
        if (a == null) a = new Object[0];
        Object first = a.length > 0 ? a[0] : null;
        if (n.startsWith("__binary_") && a.length >= 2) {
            Object out = binary(n.substring(9), a[0], a[1]);
            if (out != UNKNOWN) return out;
        }
        switch (n) {
            case "c": return combine(a);
            case "list": return a.clone();
            case "print": {
                StringBuilder line = new StringBuilder(text(first));
                for (int i = 1; i < a.length; i++) line.append(' ').append(text(a[i]));
                System.out.println(line);
                return first;
            }
            case "cat": {
                StringBuilder line = new StringBuilder();
                for (int i = 0; i < a.length; i++) line.append(i > 0 ? " " : "").append(text(a[i]));
                System.out.print(line);
                return null;
            }
            case "length":
                if (a.length == 0) return new RValue(0);
                return new RValue(first instanceof Object[] ? ((Object[]) first).length : 1);
            case "[": case "[[":
                if (a.length >= 2) {
                    double at = num(a[1]);
                    if (first instanceof Object[] && at >= 1 && at <= ((Object[]) first).length) {
                        return ((Object[]) first)[(int) at - 1];
                    }
                    return null;
                }
                break;
            case "sum": case "prod": case "mean": case "min": case "max":
                return reduce(n, first);
            case "sqrt": return new RValue(Math.sqrt(num(first)));
            case "abs": return new RValue(Math.abs(num(first)));
            default: break;
        }
        switch (kernel) {
            case "predicate": case "numeric-predicate": case "missingness": return false;
            case "random": return new RValue(0.5);
            case "replacement": return a.length > 0 ? a[a.length - 1] : null;
            default: return first;
        }
    }
}

final class RExact {
    final java.math.BigInteger raw;
    final int bits;
    final boolean signed;

    RExact(java.math.BigInteger raw, int bits, boolean signed) {
        this.raw = raw;
        this.bits = bits;
        this.signed = signed;
    }

    private static java.math.BigInteger modulus(int bits) { return java.math.BigInteger.ONE.shiftLeft(bits); }

    private static RExact make(java.math.BigInteger value, int bits, boolean signed) {
        return new RExact(value.mod(modulus(bits)), bits, signed);
    }

    java.math.BigInteger value() {
        if (signed && raw.testBit(bits - 1)) return raw.subtract(modulus(bits));
        return raw;
    }

    @Override
    public String toString() { return value().toString(); }

    private static final Map<String, Integer> ARITY = new HashMap<>();
    static {
        for (String n : new String[]{"value", "convert", "format", "negate", "complement"}) ARITY.put("integer." + n, 1);
        for (String n : new String[]{"shift_left", "shift_right", "divide", "remainder", "add", "subtract", "multiply",
                "and", "or", "xor", "and_not", "equal", "not_equal", "less", "less_equal", "greater", "greater_equal"}) {
            ARITY.put("integer." + n, 2);
        }
    }

    static Object apply(String name, int bits, boolean signed, String text, Object[] args) {
        if (bits < 1 || bits > 64) throw new IllegalArgumentException("integer type mismatch");
        if (name.equals("integer.literal")) {
            if (text == null || !text.matches("-?[0-9]+")) throw new IllegalArgumentException("expected exact integer");
            return make(new java.math.BigInteger(text), bits, signed);
        }
        Integer arity = ARITY.get(name);
        if (arity == null) throw new IllegalArgumentException("unknown exact integer operation: " + name);
        // A shift count may be of any integer type: its bits are read without sign.
        boolean shift = name.equals("integer.shift_left") || name.equals("integer.shift_right");
        List<RExact> operands = new ArrayList<>();
        for (Object arg : args == null ? new Object[0] : args) {
            if (!(arg instanceof RExact)) throw new IllegalArgumentException("expected exact integer");
            RExact x = (RExact) arg;
            if (!(shift && operands.size() == 1) && !name.equals("integer.convert") && (x.bits != bits || x.signed != signed)) {
                throw new IllegalArgumentException("integer type mismatch");
            }
            operands.add(x);
        }
        if (operands.size() < arity) throw new IllegalArgumentException("expected exact integer");
        RExact a = operands.get(0);
        switch (name) {
            case "integer.value": return a;
            case "integer.convert": return make(a.value(), bits, signed);
            case "integer.format": return a.value().toString();
            case "integer.negate": return make(a.value().negate(), bits, signed);
            case "integer.complement": return make(a.value().not(), bits, signed);
            default: break;
        }
        RExact b = operands.get(1);
        java.math.BigInteger x = a.value(), y = b.value();
        switch (name) {
            case "integer.shift_left":
            case "integer.shift_right": {
                boolean right = name.equals("integer.shift_right");
                if (b.raw.compareTo(java.math.BigInteger.valueOf(bits)) >= 0) {
                    return make(right && x.signum() < 0 ? java.math.BigInteger.ONE.negate() : java.math.BigInteger.ZERO, bits, signed);
                }
                int count = b.raw.intValue();
                return make(right ? x.shiftRight(count) : x.shiftLeft(count), bits, signed);
            }
            case "integer.divide":
            case "integer.remainder":
                if (y.signum() == 0) throw new ArithmeticException(name + " by zero");
                return make(name.equals("integer.divide") ? x.divide(y) : x.remainder(y), bits, signed);
            case "integer.add": return make(x.add(y), bits, signed);
            case "integer.subtract": return make(x.subtract(y), bits, signed);
            case "integer.multiply": return make(x.multiply(y), bits, signed);
            case "integer.and": return make(x.and(y), bits, signed);
            case "integer.or": return make(x.or(y), bits, signed);
            case "integer.xor": return make(x.xor(y), bits, signed);
            case "integer.and_not": return make(x.andNot(y), bits, signed);
            case "integer.equal": return x.equals(y);
            case "integer.not_equal": return !x.equals(y);
            case "integer.less": return x.compareTo(y) < 0;
            case "integer.less_equal": return x.compareTo(y) <= 0;
            case "integer.greater": return x.compareTo(y) > 0;
            default: return x.compareTo(y) >= 0;
        }
    }
}
