<<prelude>>

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)4);
    Object y = Zdr.rCall("arithmetic", "__binary_*", new Object[]{x, new Zdr.RValue((double)2)});
    Zdr.rCall("runtime", "print", new Object[]{y});
    Object m = Zdr.rCall("reduction", "max", new Object[]{Zdr.rCall("runtime", "c", new Object[]{x, new Zdr.RValue((double)7)})});
    Zdr.rCall("runtime", "print", new Object[]{m});
    Object v = Zdr.rCall("runtime", "c", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2), new Zdr.RValue((double)3)});
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("reduction", "sum", new Object[]{v})});
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("arithmetic", "__binary_+", new Object[]{x, y})});
} }
