<<prelude>>

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)10);
    Object y = new Zdr.RValue((double)4);
    Object z = Zdr.rCall("arithmetic", "__binary_/", new Object[]{Zdr.rCall("arithmetic", "__binary_+", new Object[]{x, y}), y});
    Zdr.rCall("runtime", "print", new Object[]{z});
    Object w = Zdr.rCall("arithmetic", "__binary_-", new Object[]{Zdr.rCall("arithmetic", "__binary_*", new Object[]{x, y}), new Zdr.RValue((double)3)});
    Zdr.rCall("runtime", "print", new Object[]{w});
} }
