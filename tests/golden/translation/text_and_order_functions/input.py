nums = [3, 10, 2]
up = sorted(nums)
print(up[0])
print(up[2])
print(up[2])
print(up[0])
print(nums[2])
print(nums[1])
words = ["pear", "apple", "fig"]
print(len(words))
for w in sorted(words):
    print(w)
ordered = sorted(words)
for i in range(len(ordered) - 1, -1, -1):
    print(ordered[i])
for i in range(len(words) - 1, -1, -1):
    print(words[i])
first = "pear"
print(first.upper())
mixed = "MiXed"
print(mixed.lower())
tags = []
for n in range(1, 3):
    tags.append("item" + str(n))
print(tags[1])
joined = ""
for w in words:
    if joined != "":
        joined = joined + "+"
    joined = joined + w
print(joined)
print("<" + words[2] + ">")
