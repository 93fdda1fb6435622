<<prelude>>

public class Main { public static void main(String[] args) {
    Object i = new Zdr.RValue((double)0);
    while (Zdr.rTruth(Zdr.rCall("relational", "__binary_<", new Object[]{i, new Zdr.RValue((double)3)}))) {
        i = Zdr.rCall("arithmetic", "__binary_+", new Object[]{i, new Zdr.RValue((double)1)});
    }
    Zdr.rCall("runtime", "print", new Object[]{i});
} }
