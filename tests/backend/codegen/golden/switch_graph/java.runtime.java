<<prelude>>

public class Main { public static void main(String[] args) {
    Object s = new Zdr.RValue((double)3);
    {
        Object __zdo_switch_1 = s;
        if ((Zdr.rTruth(Zdr.rCall("relational", "__binary_==", new Object[]{__zdo_switch_1, new Zdr.RValue((double)1)})))) {
            Zdr.discard(Zdr.rCall("runtime", "print", new Object[]{new Zdr.RValue((double)1)}));
        }
        else if ((Zdr.rTruth(Zdr.rCall("relational", "__binary_==", new Object[]{__zdo_switch_1, new Zdr.RValue((double)2)}))) || (Zdr.rTruth(Zdr.rCall("relational", "__binary_==", new Object[]{__zdo_switch_1, new Zdr.RValue((double)3)})))) {
            Zdr.discard(Zdr.rCall("runtime", "print", new Object[]{new Zdr.RValue((double)2)}));
        }
        else {
            Zdr.discard(Zdr.rCall("runtime", "print", new Object[]{new Zdr.RValue((double)0)}));
        }
    }
} }
