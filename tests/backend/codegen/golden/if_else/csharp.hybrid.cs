<<prelude>>

class Program { static void Main() {
    object x = new Zdr.Value((double)3);
    if (Zdr.Truth(Zdr.Call("relational", "__binary_>", new object[]{x, new Zdr.Value((double)5)}))) {
        Zdr.Call("runtime", "print", new object[]{"big"});
    }
    else {
        if (Zdr.Truth(Zdr.Call("relational", "__binary_>", new object[]{x, new Zdr.Value((double)2)}))) {
            Zdr.Call("runtime", "print", new object[]{"medium"});
        }
        else {
            Zdr.Call("runtime", "print", new object[]{"small"});
        }
    }
} }
