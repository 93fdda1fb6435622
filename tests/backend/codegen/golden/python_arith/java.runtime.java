<<prelude>>

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)2);
    Object y = Zdr.rCall("arithmetic", "__binary_*", new Object[]{x, new Zdr.RValue((double)3)});
    Zdr.rCall("runtime", "print", new Object[]{y});
} }
