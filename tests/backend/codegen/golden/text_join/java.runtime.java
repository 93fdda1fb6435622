<<prelude>>

public class Main { public static void main(String[] args) {
    Object n = new Zdr.RValue((double)7);
    Object s = Zdr.rCall("character", "paste0", new Object[]{"n=", n, " half=", Zdr.rCall("arithmetic", "__binary_/", new Object[]{n, new Zdr.RValue((double)2.0)})});
    Zdr.rCall("runtime", "print", new Object[]{s});
    Zdr.rCall("runtime", "print", new Object[]{Zdr.rCall("character", "paste0", new Object[]{s, "!", s})});
} }
