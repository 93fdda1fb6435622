<<prelude>>

class Program { static void Main() {
    object v = Zdr.Call("runtime", "c", new object[]{new Zdr.Value((double)1), new Zdr.Value((double)2), new Zdr.Value((double)3)});
    object s = new Zdr.Value((double)0);
    foreach (var x in Zdr.Iter(v)) {
        s = Zdr.Call("arithmetic", "__binary_+", new object[]{s, x});
    }
    Zdr.Call("runtime", "print", new object[]{s});
} }
