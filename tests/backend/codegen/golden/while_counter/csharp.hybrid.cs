<<prelude>>

class Program { static void Main() {
    object i = new Zdr.Value((double)0);
    while (Zdr.Truth(Zdr.Call("relational", "__binary_<", new object[]{i, new Zdr.Value((double)3)}))) {
        i = Zdr.Call("arithmetic", "__binary_+", new object[]{i, new Zdr.Value((double)1)});
    }
    Zdr.Call("runtime", "print", new object[]{i});
} }
