<<prelude>>

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)4);
    Zdr.rCall("runtime", "cat", new Object[]{"x="});
    Zdr.rCall("runtime", "cat", new Object[]{x});
    Zdr.rCall("runtime", "cat", new Object[]{"\n"});
    Zdr.rCall("runtime", "cat", new Object[]{"sum", Zdr.rCall("arithmetic", "__binary_+", new Object[]{x, new Zdr.RValue((double)2.5)}), "\n"});
} }
