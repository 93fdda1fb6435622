<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)4);
    object y = Zdr.Call("arithmetic", "__binary_*", new object[]{x, new Zdr.Value((double)2)});
    Zdr.Call("runtime", "print", new object[]{y});
    object m = Zdr.Call("reduction", "max", new object[]{Zdr.Call("runtime", "c", new object[]{x, new Zdr.Value((double)7)})});
    Zdr.Call("runtime", "print", new object[]{m});
    var v = new object[]{1.0, 2.0, 3.0};
    Console.WriteLine(uast_sum_f64(v));
    Zdr.Call("runtime", "print", new object[]{Zdr.Call("arithmetic", "__binary_+", new object[]{x, y})});
}
static double uast_sum_f64(System.Collections.IEnumerable v) { double s=0; foreach(var x in v) s+=System.Convert.ToDouble(x); return s; }
}
