<<prelude>>

public class Main { public static void main(String[] args) {
    Object x = new Zdr.RValue((double)3);
    if (Zdr.rTruth(Zdr.rCall("relational", "__binary_>", new Object[]{x, new Zdr.RValue((double)5)}))) {
        Zdr.rCall("runtime", "print", new Object[]{"big"});
    }
    else {
        if (Zdr.rTruth(Zdr.rCall("relational", "__binary_>", new Object[]{x, new Zdr.RValue((double)2)}))) {
            Zdr.rCall("runtime", "print", new Object[]{"medium"});
        }
        else {
            Zdr.rCall("runtime", "print", new Object[]{"small"});
        }
    }
} }
