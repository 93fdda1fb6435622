<<prelude>>

class Program { static void Main() {
    var x = new Zdr.Value((double)2);
    var y = Zdr.Call("arithmetic", "__binary_*", new object[]{x, new Zdr.Value((double)3)});
    Zdr.Call("runtime", "print", new object[]{y});
} }
