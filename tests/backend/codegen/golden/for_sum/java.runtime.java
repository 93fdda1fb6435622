<<prelude>>

public class Main { public static void main(String[] args) {
    Object v = Zdr.rCall("runtime", "c", new Object[]{new Zdr.RValue((double)1), new Zdr.RValue((double)2), new Zdr.RValue((double)3)});
    Object s = new Zdr.RValue((double)0);
    for (Object x : Zdr.rIter(v)) {
        s = Zdr.rCall("arithmetic", "__binary_+", new Object[]{s, x});
    }
    Zdr.rCall("runtime", "print", new Object[]{s});
} }
