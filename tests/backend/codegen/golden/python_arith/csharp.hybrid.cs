<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)2);
    object y = Zdr.Call("arithmetic", "__binary_*", new object[]{x, new Zdr.Value((double)3)});
    Zdr.Call("runtime", "print", new object[]{y});
} }
