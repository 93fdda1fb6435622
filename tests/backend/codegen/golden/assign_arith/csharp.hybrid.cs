<<prelude>>

class Program { static void Main() {
    var x = new Zdr.Value((double)10);
    var y = new Zdr.Value((double)4);
    var z = Zdr.Call("arithmetic", "__binary_/", new object[]{Zdr.Call("arithmetic", "__binary_+", new object[]{x, y}), y});
    Zdr.Call("runtime", "print", new object[]{z});
    var w = Zdr.Call("arithmetic", "__binary_-", new object[]{Zdr.Call("arithmetic", "__binary_*", new object[]{x, y}), new Zdr.Value((double)3)});
    Zdr.Call("runtime", "print", new object[]{w});
} }
