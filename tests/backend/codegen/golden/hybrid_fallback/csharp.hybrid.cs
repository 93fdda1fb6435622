<<prelude>>
static double uast_sum_f64(double[] v) { double s=0; foreach(var x in v) s+=x; return s; }

class Program { static void Main() {
    var x = 4.0;
    var y = Zdr.Call("arithmetic", "__binary_*", new object[]{x, 2.0});
    Console.WriteLine(y);
    var m = Zdr.Call("reduction", "max", new object[]{new Zdr.Value((double)3), new Zdr.Value((double)7)});
    Console.WriteLine(m);
    var v = new object[]{1.0, 2.0, 3.0};
    Console.WriteLine(uast_sum_f64(v));
    Console.WriteLine(Zdr.Call("arithmetic", "__binary_+", new object[]{x, y}));
} }
