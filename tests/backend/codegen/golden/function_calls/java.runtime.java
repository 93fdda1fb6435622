<<prelude>>

public class Main { public static void main(String[] args) {
    java.util.function.Function<Object[], Object> add = (__args) -> {
        Object a = __args.length > 0 ? __args[0] : Zdr.RValue.NULL;
        Object b = __args.length > 1 ? __args[1] : Zdr.RValue.NULL;
        return Zdr.rCall("arithmetic", "__binary_+", new Object[]{a, b});
    };
    Zdr.rCall("runtime", "print", new Object[]{(new Object(){ Object eval(){ Object __zdo_arg_1 = new Zdr.RValue((double)1); Object __zdo_arg_2 = new Zdr.RValue((double)2); return Zdr.rCall("arithmetic", "__binary_+", new Object[]{__zdo_arg_1, __zdo_arg_2}); } }).eval()});
    Zdr.rCall("runtime", "print", new Object[]{(new Object(){ Object eval(){ Object __zdo_arg_3 = new Zdr.RValue((double)3); Object __zdo_arg_4 = new Zdr.RValue((double)4); return Zdr.rCall("arithmetic", "__binary_+", new Object[]{__zdo_arg_3, __zdo_arg_4}); } }).eval()});
} }
