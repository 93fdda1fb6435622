s = "a"
if s:
    print("yes")
t = ""
if not t:
    print("empty")
while t:
    t = ""
if s and not t:
    print("both")
