<<prelude>>

class Program { static void Main() {
    System.Func<object[], object> add = (__args) => {
        dynamic a = __args.Length > 0 ? __args[0] : Zdr.Null;
        dynamic b = __args.Length > 1 ? __args[1] : Zdr.Null;
        return Zdr.Call("arithmetic", "__binary_+", new object[]{a, b});
        return null;
    };
    Zdr.Call("runtime", "print", new object[]{((Func<object>)(() => { object __zdo_arg_1 = new Zdr.Value((double)1); object __zdo_arg_2 = new Zdr.Value((double)2); return Zdr.Call("arithmetic", "__binary_+", new object[]{__zdo_arg_1, __zdo_arg_2}); }))()});
    Zdr.Call("runtime", "print", new object[]{((Func<object>)(() => { object __zdo_arg_3 = new Zdr.Value((double)3); object __zdo_arg_4 = new Zdr.Value((double)4); return Zdr.Call("arithmetic", "__binary_+", new object[]{__zdo_arg_3, __zdo_arg_4}); }))()});
} }
