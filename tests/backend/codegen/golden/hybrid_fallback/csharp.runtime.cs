<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)4);
    object y = Zdr.Call("arithmetic", "__binary_*", new object[]{x, new Zdr.Value((double)2)});
    Zdr.Call("runtime", "print", new object[]{y});
    object m = Zdr.Call("reduction", "max", new object[]{Zdr.Call("runtime", "c", new object[]{x, new Zdr.Value((double)7)})});
    Zdr.Call("runtime", "print", new object[]{m});
    object v = Zdr.Call("runtime", "c", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2), new Zdr.Value((double)3)});
    Zdr.Call("runtime", "print", new object[]{Zdr.Call("reduction", "sum", new object[]{v})});
    Zdr.Call("runtime", "print", new object[]{Zdr.Call("arithmetic", "__binary_+", new object[]{x, y})});
} }
