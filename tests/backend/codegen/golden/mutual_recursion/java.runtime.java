<<prelude>>

public class Main { public static void main(String[] args) {
    @SuppressWarnings("unchecked") java.util.function.Function<Object[], Object>[] ping = new java.util.function.Function[1];
    @SuppressWarnings("unchecked") java.util.function.Function<Object[], Object>[] pong = new java.util.function.Function[1];
    ping[0] = (__args) -> {
        Object n = __args.length > 0 ? __args[0] : Zdr.RValue.NULL;
        if (Zdr.rTruth(Zdr.rCall("relational", "__binary_<=", new Object[]{n, new Zdr.RValue((double)0)}))) {
            return new Zdr.RValue((double)0);
        }
        return (new Object(){ Object eval(Object n){ Object __zdo_left_1 = new Zdr.RValue((double)1); Object __zdo_right_2 = pong[0].apply(new Object[]{Zdr.rCall("arithmetic", "__binary_-", new Object[]{n, new Zdr.RValue((double)1)})}); return Zdr.rCall("arithmetic", "__binary_+", new Object[]{__zdo_left_1, __zdo_right_2}); } }).eval(n);
    };
    pong[0] = (__args) -> {
        Object n = __args.length > 0 ? __args[0] : Zdr.RValue.NULL;
        if (Zdr.rTruth(Zdr.rCall("relational", "__binary_<=", new Object[]{n, new Zdr.RValue((double)0)}))) {
            return new Zdr.RValue((double)0);
        }
        return (new Object(){ Object eval(Object n){ Object __zdo_left_3 = new Zdr.RValue((double)2); Object __zdo_right_4 = ping[0].apply(new Object[]{Zdr.rCall("arithmetic", "__binary_-", new Object[]{n, new Zdr.RValue((double)1)})}); return Zdr.rCall("arithmetic", "__binary_+", new Object[]{__zdo_left_3, __zdo_right_4}); } }).eval(n);
    };
    Zdr.rCall("runtime", "print", new Object[]{ping[0].apply(new Object[]{new Zdr.RValue((double)5)})});
    Zdr.rCall("runtime", "print", new Object[]{pong[0].apply(new Object[]{new Zdr.RValue((double)4)})});
} }
