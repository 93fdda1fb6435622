<<prelude>>

class Program { static void Main() {
    System.Func<object[], object> fact = null;
    fact = (__args) => {
        dynamic n = __args.Length > 0 ? __args[0] : Zdr.Null;
        if (Zdr.Truth(Zdr.Call("relational", "__binary_<=", new object[]{n, new Zdr.Value((double)1)}))) {
            return new Zdr.Value((double)1);
        }
        return ((Func<object>)(() => { object __zdo_left_1 = n; object __zdo_right_2 = fact(new object[]{Zdr.Call("arithmetic", "__binary_-", new object[]{n, new Zdr.Value((double)1)})}); return Zdr.Call("arithmetic", "__binary_*", new object[]{__zdo_left_1, __zdo_right_2}); }))();
        return null;
    };
    Zdr.Call("runtime", "print", new object[]{fact(new object[]{new Zdr.Value((double)5)})});
    Zdr.Call("runtime", "print", new object[]{fact(new object[]{new Zdr.Value((double)10)})});
} }
