<<prelude>>

class Program { static void Main() {
    object n = new Zdr.Value((double)7);
    object s = Zdr.Call("character", "paste0", new object[]{"n=", n, " half=", Zdr.Call("arithmetic", "__binary_/", new object[]{n, new Zdr.Value((double)2.0)})});
    Zdr.Call("runtime", "print", new object[]{s});
    Zdr.Call("runtime", "print", new object[]{Zdr.Call("character", "paste0", new object[]{s, "!", s})});
} }
