<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)10);
    object y = new Zdr.Value((double)4);
    object z = Zdr.Call("arithmetic", "__binary_/", new object[]{Zdr.Call("arithmetic", "__binary_+", new object[]{x, y}), y});
    Zdr.Call("runtime", "print", new object[]{z});
    object w = Zdr.Call("arithmetic", "__binary_-", new object[]{Zdr.Call("arithmetic", "__binary_*", new object[]{x, y}), new Zdr.Value((double)3)});
    Zdr.Call("runtime", "print", new object[]{w});
} }
