<<prelude>>

n = 7
s = r_call("character", "paste0", ["n=", n, " half=", r_call("arithmetic", "__binary_/", [n, 2.0])])
r_call("runtime", "print", [s])
r_call("runtime", "print", [r_call("character", "paste0", [s, "!", s])])
