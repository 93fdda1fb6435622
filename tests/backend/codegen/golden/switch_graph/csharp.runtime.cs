<<prelude>>

class Program { static void Main() {
    object s = new Zdr.Value((double)3);
    {
        var __zdo_switch_1 = s;
        if ((Zdr.Truth(Zdr.Call("relational", "__binary_==", new object[]{__zdo_switch_1, new Zdr.Value((double)1)})))) {
            Zdr.Discard(Zdr.Call("runtime", "print", new object[]{new Zdr.Value((double)1)}));
        }
        else if ((Zdr.Truth(Zdr.Call("relational", "__binary_==", new object[]{__zdo_switch_1, new Zdr.Value((double)2)}))) || (Zdr.Truth(Zdr.Call("relational", "__binary_==", new object[]{__zdo_switch_1, new Zdr.Value((double)3)})))) {
            Zdr.Discard(Zdr.Call("runtime", "print", new object[]{new Zdr.Value((double)2)}));
        }
        else {
            Zdr.Discard(Zdr.Call("runtime", "print", new object[]{new Zdr.Value((double)0)}));
        }
    }
} }
