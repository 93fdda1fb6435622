<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)4);
    Zdr.Call("runtime", "cat", new object[]{"x="});
    Zdr.Call("runtime", "cat", new object[]{x});
    Zdr.Call("runtime", "cat", new object[]{"\n"});
    Zdr.Call("runtime", "cat", new object[]{"sum", Zdr.Call("arithmetic", "__binary_+", new object[]{x, new Zdr.Value((double)2.5)}), "\n"});
} }
