<<prelude>>

class Program { static void Main() {
    System.Func<object[], object> ping = null;
    System.Func<object[], object> pong = null;
    ping = (__args) => {
        dynamic n = __args.Length > 0 ? __args[0] : Zdr.Null;
        if (Zdr.Truth(Zdr.Call("relational", "__binary_<=", new object[]{n, new Zdr.Value((double)0)}))) {
            return new Zdr.Value((double)0);
        }
        return ((Func<object>)(() => { object __zdo_left_1 = new Zdr.Value((double)1); object __zdo_right_2 = pong(new object[]{Zdr.Call("arithmetic", "__binary_-", new object[]{n, new Zdr.Value((double)1)})}); return Zdr.Call("arithmetic", "__binary_+", new object[]{__zdo_left_1, __zdo_right_2}); }))();
        return null;
    };
    pong = (__args) => {
        dynamic n = __args.Length > 0 ? __args[0] : Zdr.Null;
        if (Zdr.Truth(Zdr.Call("relational", "__binary_<=", new object[]{n, new Zdr.Value((double)0)}))) {
            return new Zdr.Value((double)0);
        }
        return ((Func<object>)(() => { object __zdo_left_3 = new Zdr.Value((double)2); object __zdo_right_4 = ping(new object[]{Zdr.Call("arithmetic", "__binary_-", new object[]{n, new Zdr.Value((double)1)})}); return Zdr.Call("arithmetic", "__binary_+", new object[]{__zdo_left_3, __zdo_right_4}); }))();
        return null;
    };
    Zdr.Call("runtime", "print", new object[]{ping(new object[]{new Zdr.Value((double)5)})});
    Zdr.Call("runtime", "print", new object[]{pong(new object[]{new Zdr.Value((double)4)})});
} }
