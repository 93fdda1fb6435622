<<prelude>>

public class Main { public static void main(String[] args) {
    java.util.function.Function<Object[], Object> total = (__args) -> {
        Object n = __args.length > 0 ? __args[0] : Zdr.RValue.NULL;
        Object s = new Zdr.RValue((double)0);
        Object i = new Zdr.RValue((double)0);
        while (Zdr.rTruth(Zdr.rCall("relational", "__binary_<", new Object[]{i, n}))) {
            i = Zdr.rCall("arithmetic", "__binary_+", new Object[]{i, new Zdr.RValue((double)1)});
            s = Zdr.rCall("arithmetic", "__binary_+", new Object[]{s, i});
        }
        return s;
    };
    Zdr.rCall("runtime", "print", new Object[]{total.apply(new Object[]{new Zdr.RValue((double)4)})});
} }
