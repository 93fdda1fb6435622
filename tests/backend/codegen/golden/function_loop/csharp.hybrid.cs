<<prelude>>

class Program { static void Main() {
    System.Func<object[], object> total = (__args) => {
        dynamic n = __args.Length > 0 ? __args[0] : Zdr.Null;
        object s = new Zdr.Value((double)0);
        object i = new Zdr.Value((double)0);
        while (Zdr.Truth(Zdr.Call("relational", "__binary_<", new object[]{i, n}))) {
            i = Zdr.Call("arithmetic", "__binary_+", new object[]{i, new Zdr.Value((double)1)});
            s = Zdr.Call("arithmetic", "__binary_+", new object[]{s, i});
        }
        return s;
        return null;
    };
    Zdr.Call("runtime", "print", new object[]{total(new object[]{new Zdr.Value((double)4)})});
} }
