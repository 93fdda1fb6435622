
s = 3
__zdo_switch_1 = s
if (__zdo_switch_1 == 1):
    print(1)
elif (__zdo_switch_1 == 2) or (__zdo_switch_1 == 3):
    print(2)
else:
    print(0)
