// Statements of ordinary programs keep their meaning through the
// canonicaliser, in the canonical R text and in the semantic events alike, or
// make the run fail with an error that names the statement.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "matrixir/canonicalize.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {

// One event as a compact tree: names and literals as written, a binary as
// "(op left right)", any other kind as kind[key=value ...](role:child ...).
std::string Tree(const std::vector<CanonicalSemanticEvent>& events, int64_t id, int depth = 0) {
  if (id < 0 || id >= static_cast<int64_t>(events.size()) || depth > 64) return "?";
  const CanonicalSemanticEvent& e = events[static_cast<std::size_t>(id)];
  auto field = [&](const char* k) {
    auto it = e.Fields.find(k);
    return it == e.Fields.end() ? std::string() : it->second;
  };
  if (e.StructureKind == "identifier") return field("name");
  if (e.StructureKind == "literal") return field("value");
  std::string out;
  if (e.StructureKind == "binary" && e.Roles.size() == 2 && e.Roles[0].Role == "left") {
    out = "(" + e.Text;
    if (!field("operation_id").empty()) out += "{" + field("operation_id") + "}";
    for (const auto& r : e.Roles) out += " " + Tree(events, r.ChildNodeID, depth + 1);
    return out + ")";
  }
  out = e.StructureKind;
  std::string keys;
  for (const auto& [k, v] : e.Fields) {
    if (k == "normalized_text" || k == "branch_kind" || k == "branch") continue;
    keys += (keys.empty() ? "" : " ") + k + "=" + v;
  }
  if (!keys.empty()) out += "[" + keys + "]";
  out += "(";
  for (std::size_t i = 0; i < e.Roles.size(); ++i) {
    if (i > 0) out += " ";
    out += e.Roles[i].Role + ":" + Tree(events, e.Roles[i].ChildNodeID, depth + 1);
  }
  return out + ")";
}

// The trees of the statement-level events (those no role holds), in order.
std::vector<std::string> Statements(const CanonicalProgram& p) {
  std::set<int64_t> held;
  for (const auto& e : p.SemanticEvents) {
    for (const auto& r : e.Roles) held.insert(r.ChildNodeID);
  }
  std::vector<std::string> out;
  for (const auto& e : p.SemanticEvents) {
    if (held.count(e.ID) == 0) out.push_back(Tree(p.SemanticEvents, e.ID));
  }
  return out;
}

std::string Joined(const std::vector<std::string>& lines, const char* sep) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i > 0 ? sep : "") + lines[i];
  return out;
}

// A program through the canonicaliser, checked against its R text and the
// trees of its statement-level events.
struct Kept {
  const char* language;
  const char* code;
  const char* r;
  const char* events;
};

// A program one of whose statements cannot be translated: the run fails with
// this error.
struct Refused {
  const char* language;
  const char* code;
  const char* error;
};

void ExpectKept(const Kept& c) {
  auto p = Canonicalize(c.language, c.code);
  ASSERT_TRUE(p.ok()) << c.language << ": " << c.code << p.error().Text();
  EXPECT_EQ(p.value().R, c.r) << c.language << ": " << c.code;
  EXPECT_EQ(Joined(Statements(p.value()), "\n"), c.events) << c.language << ": " << c.code;
}

void ExpectRefused(const Refused& c) {
  auto p = Canonicalize(c.language, c.code);
  ASSERT_FALSE(p.ok()) << c.language << ": " << c.code << "\n" << p.value().R;
  EXPECT_EQ(p.error().Text(), c.error) << c.language;
}

// Every declarator of a declaration (or of a comma expression) is an
// assignment of its own, in order; one without initialiser assigns nothing.
TEST(CanonFidelity, EveryDeclaratorIsAssigned) {
  const Kept kept[] = {
      {"c",
       R"~(int main() {
    int a = 3, b = 4;
    int lo, hi = a + b;
    printf("%d\n", hi);
    return 0;
}
)~",
       R"~(a <- 3
b <- 4
hi <- a + b
print(hi)
return(0)
)~",
       R"~(unknown()
assign(target:a value:3)
assign(target:b value:4)
assign(target:hi value:(+ a b))
call(callee:print argument:hi)
return(value:0))~"},
      {"cpp",
       R"~(int main() {
    long total = 0, step = 2;
    std::map<int, int> seen = {};
    total = 1, step = total + 1;
    return 0;
}
)~",
       R"~(total <- 0
step <- 2
seen <- c()
total <- 1
step <- total + 1
return(0)
)~",
       R"~(unknown()
assign(target:total value:0)
assign(target:step value:2)
assign(target:seen value:aggregate())
assign(target:total value:1)
assign(target:step value:(+ total 1))
return(value:0))~"},
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        int a = 3, b = a * 2;
        String s = "x";
        System.out.println(b);
    }
}
)~",
       R"~(a <- 3
b <- a * 2
s <- "x"
print(b)
)~",
       R"~(unknown()
unknown()
assign(target:a value:3)
assign(target:b value:(* a 2))
assign(target:s value:"x")
call(callee:print argument:b))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        double x = 1.5, y = x / 2;
        Console.WriteLine(y);
    }
}
)~",
       R"~(x <- 1.5
y <- x / 2
print(y)
)~",
       R"~(unknown()
unknown()
assign(target:x value:1.5)
assign(target:y value:(/ x 2))
call(callee:print argument:y))~"},
      {"swift",
       R"~(var a = 1, b = 2
let c: Int = 3, d: Int = a + c
print(b + d)
)~",
       R"~(a <- 1
b <- 2
c <- 3
d <- a + c
print(b + d)
)~",
       R"~(assign(target:a value:1)
assign(target:b value:2)
assign(target:c value:3)
assign(target:d value:(+ a c))
call(callee:print argument:(+ b d)))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
  const Refused refused[] = {
      {"c", R"~(int main() {
    int a = 1, *p = &a;
    return 0;
}
)~", R"~(statement at line 2 left untranslated: "int a = 1, *p = &a": declarator "*p = &a" is not a plain name with an optional initialiser)~"},
      {"java", R"~(public class Main {
    public static void main(String[] args) {
        int a = 1, b[] = {2};
    }
}
)~", R"~(statement at line 3 left untranslated: "int a = 1, b[] = {2}": declarator "b[] = {2}" is not a plain name with an optional initialiser)~"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

// A parallel assignment reads every value before it writes any target
// (through helper names when a value reads an earlier target), so a swap
// swaps; counts that differ, or targets that are no names, fail the run.
TEST(CanonFidelity, ParallelAssignmentReadsBeforeWriting) {
  const Kept kept[] = {
      {"python",
       R"~(def gcd(a, b):
    while b != 0:
        a, b = b, a % b
    return a
x, y = 1, 2
print(gcd(x, y))
)~",
       R"~(gcd <- function(a, b) {
while (b != 0) {
`__matrix_tuple_41_0` <- b
`__matrix_tuple_41_1` <- a %% b
a <- `__matrix_tuple_41_0`
b <- `__matrix_tuple_41_1`
}
return(a)
}
x <- 1
y <- 2
print(gcd(x, y))
)~",
       R"~(closure[name=gcd](parameter:a parameter:b)
while(condition:(!= b 0))
assign(target:__matrix_tuple_41_0 value:b)
assign(target:__matrix_tuple_41_1 value:(%%{numeric.mod.floor} a b))
assign(target:a value:__matrix_tuple_41_0)
assign(target:b value:__matrix_tuple_41_1)
return(value:a)
assign(target:x value:1)
assign(target:y value:2)
call(callee:print argument:call(callee:gcd argument:x argument:y)))~"},
      {"python",
       R"~(xs = [3, 1]
xs[0], xs[1] = xs[1], xs[0]
)~",
       R"~(xs <- c(3, 1)
`__matrix_tuple_12_0` <- xs[2]
`__matrix_tuple_12_1` <- xs[1]
xs[1] <- `__matrix_tuple_12_0`
xs[2] <- `__matrix_tuple_12_1`
)~",
       R"~(assign(target:xs value:aggregate(element:3 element:1))
assign(target:__matrix_tuple_12_0 value:index(base:xs index:1))
assign(target:__matrix_tuple_12_1 value:index(base:xs index:0))
assign(target:index(base:xs index:0) value:__matrix_tuple_12_0)
assign(target:index(base:xs index:1) value:__matrix_tuple_12_1))~"},
      {"go",
       R"~(package main

func main() {
    x, y := 1, 2
    x, y = y, x
    _, z := f(), 3
    fmt.Println(x)
}
)~",
       R"~(x <- 1
y <- 2
`__matrix_tuple_49_0` <- y
`__matrix_tuple_49_1` <- x
x <- `__matrix_tuple_49_0`
y <- `__matrix_tuple_49_1`
f()
z <- 3
print(x)
)~",
       R"~(module()
unknown()
assign(target:x value:1)
assign(target:y value:2)
assign(target:__matrix_tuple_49_0 value:y)
assign(target:__matrix_tuple_49_1 value:x)
assign(target:x value:__matrix_tuple_49_0)
assign(target:y value:__matrix_tuple_49_1)
call(callee:f)
assign(target:z value:3)
call(callee:print argument:x))~"},
      {"rust",
       R"~(fn main() {
    let (a, mut b) = (1, 2);
    b = a + b;
}
)~",
       R"~(a <- 1
b <- 2
b <- a + b
)~",
       R"~(unknown()
assign(target:a value:1)
assign(target:b value:2)
assign(target:b value:(+ a b)))~"},
      {"julia",
       R"~(a, b = 0, 1
a, b = b, a + b
)~",
       R"~(a <- 0
b <- 1
`__matrix_tuple_12_0` <- b
`__matrix_tuple_12_1` <- a + b
a <- `__matrix_tuple_12_0`
b <- `__matrix_tuple_12_1`
)~",
       R"~(assign(target:a value:0)
assign(target:b value:1)
assign(target:__matrix_tuple_12_0 value:b)
assign(target:__matrix_tuple_12_1 value:(+ a b))
assign(target:a value:__matrix_tuple_12_0)
assign(target:b value:__matrix_tuple_12_1))~"},
      {"nim",
       R"~(var (a, b) = (3, 4)
(a, b) = (b, a)
)~",
       R"~(a <- 3
b <- 4
`__matrix_tuple_20_0` <- b
`__matrix_tuple_20_1` <- a
a <- `__matrix_tuple_20_0`
b <- `__matrix_tuple_20_1`
)~",
       R"~(assign(target:a value:3)
assign(target:b value:4)
assign(target:__matrix_tuple_20_0 value:b)
assign(target:__matrix_tuple_20_1 value:a)
assign(target:a value:__matrix_tuple_20_0)
assign(target:b value:__matrix_tuple_20_1))~"},
      {"swift",
       R"~(var a = 1
var b = 2
(a, b) = (b, a)
)~",
       R"~(a <- 1
b <- 2
`__matrix_tuple_20_0` <- b
`__matrix_tuple_20_1` <- a
a <- `__matrix_tuple_20_0`
b <- `__matrix_tuple_20_1`
)~",
       R"~(assign(target:a value:1)
assign(target:b value:2)
assign(target:__matrix_tuple_20_0 value:b)
assign(target:__matrix_tuple_20_1 value:a)
assign(target:a value:__matrix_tuple_20_0)
assign(target:b value:__matrix_tuple_20_1))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
  const Refused refused[] = {
      {"python", R"~(q, r = divmod(7, 2)
)~", R"~(statement at line 1 left untranslated: "q, r = divmod(7, 2)": 2 names are assigned 1 values)~"},
      {"python", R"~(point = 1, 2
)~", R"~(statement at line 1 left untranslated: "point = 1, 2": a tuple of 2 values is assigned to "point")~"},
      {"python", R"~(first, *rest = [1, 2, 3]
)~", R"~(statement at line 1 left untranslated: "first, *rest = [1, 2, 3]": 2 names are assigned 3 values)~"},
      {"go", R"~(package main

func main() {
    q, r := divmod(7, 2)
}
)~", R"~(statement at line 4 left untranslated: "q, r := divmod(7, 2)": 2 names are assigned 1 values)~"},
      {"kotlin", R"~(fun main() {
    val (a, b) = Pair(1, 2)
}
)~", R"~(statement at line 2 left untranslated: "val (a, b) = Pair(1, 2)": 2 names are assigned 1 values)~"},
      {"rust", R"~(fn main() {
    let t = (1, 2);
}
)~", R"~(statement at line 2 left untranslated: "let t = (1, 2)": a tuple of 2 values is assigned to "t")~"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

// c ? a : b is R's conditional value; the events hold condition,
// consequent and alternate. A "?" with no R meaning fails the run.
TEST(CanonFidelity, ConditionalValueBecomesIfElse) {
  const Kept kept[] = {
      {"c",
       R"~(int main() {
    int total = 12;
    int m = total > 10 ? total : -total;
    printf("%d\n", m > 0 ? m : 0);
    return 0;
}
)~",
       R"~(total <- 12
m <- if (total > 10) total else -total
print(if (m > 0) m else 0)
return(0)
)~",
       R"~(unknown()
assign(target:total value:12)
assign(target:m value:binary[operator=?:](condition:(> total 10) consequent:total alternate:unary[operator=-](operand:total)))
call(callee:print argument:binary[operator=?:](condition:(> m 0) consequent:m alternate:0))
return(value:0))~"},
      {"cpp",
       R"~(int sign(int v) {
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}
)~",
       R"~(sign <- function(v) {
return(if (v > 0) 1 else (if (v < 0) -1 else 0))
}
)~",
       R"~(closure[name=sign](parameter:v)
return(value:binary[operator=?:](condition:(> v 0) consequent:1 alternate:binary[operator=?:](condition:(< v 0) consequent:unary[operator=-](operand:1) alternate:0))))~"},
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        int t = 7;
        int s = t > 0 ? (t > 5 ? 2 : 1) : 0;
        System.out.println(s);
    }
}
)~",
       R"~(t <- 7
s <- if (t > 0) ((if (t > 5) 2 else 1)) else 0
print(s)
)~",
       R"~(unknown()
unknown()
assign(target:t value:7)
assign(target:s value:binary[operator=?:](condition:(> t 0) consequent:binary[operator=?:](condition:(> t 5) consequent:2 alternate:1) alternate:0))
call(callee:print argument:s))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        int t = 4;
        bool even = t % 2 == 0 ? true : false;
    }
}
)~",
       R"~(t <- 4
even <- if ((t - trunc(t / 2) * 2) == 0) TRUE else FALSE
)~",
       R"~(unknown()
unknown()
assign(target:t value:4)
assign(target:even value:binary[operator=?:](condition:(== (%{numeric.rem.trunc} t 2) 0) consequent:true alternate:false)))~"},
      {"swift",
       R"~(let t = 3
let big = t > 2 ? "big" : "small"
)~",
       R"~(t <- 3
big <- if (t > 2) "big" else "small"
)~",
       R"~(assign(target:t value:3)
assign(target:big value:binary[operator=?:](condition:(> t 2) consequent:"big" alternate:"small")))~"},
      {"julia",
       R"~(t = 3
s = t > 2 ? t * 2 : t
)~",
       R"~(t <- 3
s <- if (t > 2) t * 2 else t
)~",
       R"~(assign(target:t value:3)
assign(target:s value:binary[operator=?:](condition:(> t 2) consequent:(* t 2) alternate:t)))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
  const Refused refused[] = {
      {"swift", R"~(let n = name?.count
)~", R"~(statement at line 1 left untranslated: "let n = name?.count": the operator "?" has no counterpart in the canonical text)~"},
      {"kotlin", R"~(fun main() {
    val n = name?.length
}
)~", R"~(statement at line 2 left untranslated: "val n = name?.length": the operator "?" has no counterpart in the canonical text)~"},
      {"rust", R"~(fn main() {
    let v = parse(s)?;
}
)~", R"~(statement at line 2 left untranslated: "let v = parse(s)?": the operator "?" has no counterpart in the canonical text)~"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

// An update in place (x += a, x++, x //= 2) has the events of the
// assignment it stands for, as the R text writes it.
TEST(CanonFidelity, UpdatesAreStructuredAssignments) {
  const Kept kept[] = {
      {"rust",
       R"~(fn main() {
    let mut x = 1;
    let a = 4;
    x += a;
    x *= 2 + a;
}
)~",
       R"~(x <- 1
a <- 4
x <- x + a
x <- x * (2 + a)
)~",
       R"~(unknown()
assign(target:x value:1)
assign(target:a value:4)
assign[update_operator=+=](target:x value:(+ x a))
assign[update_operator=*=](target:x value:(* x (+ 2 a))))~"},
      {"c",
       R"~(int main() {
    int i = 0;
    i++;
    --i;
    i %= 3;
    return 0;
}
)~",
       R"~(i <- 0
i <- i + 1
i <- i - 1
i <- i - trunc(i / 3) * 3
return(0)
)~",
       R"~(unknown()
assign(target:i value:0)
assign[update_operator=++](target:i value:(+ i 1))
assign[update_operator=--](target:i value:(- i 1))
assign[update_operator=%=](target:i value:(%{numeric.rem.trunc} i 3))
return(value:0))~"},
      {"python",
       R"~(x = 7
x //= 2
x **= 2
)~",
       R"~(x <- 7
x <- x %/% 2
x <- x ** 2
)~",
       R"~(assign(target:x value:7)
assign[update_operator=//=](target:x value:(%/%{numeric.div.floor} x 2))
assign[update_operator=**=](target:x value:(**{numeric.power} x 2)))~"},
      {"go",
       R"~(package main

func main() {
    n := 10
    n -= 3
    n++
}
)~",
       R"~(n <- 10
n <- n - 3
n <- n + 1
)~",
       R"~(module()
unknown()
assign(target:n value:10)
assign[update_operator=-=](target:n value:(- n 3))
assign[update_operator=++](target:n value:(+ n 1)))~"},
      {"kotlin",
       R"~(fun main() {
    var total = 0
    total += 5
}
)~",
       R"~(total <- 0
total <- total + 5
)~",
       R"~(unknown()
assign(target:total value:0)
assign[update_operator=+=](target:total value:(+ total 5)))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
}

// A print keeps every value and its format: the format's texts and values
// become one text (print for a line, cat without a line end), multi-value
// prints keep their separators, a C++ output chain keeps every operand. A
// function merely named like a print is a call. A conversion without exact
// counterpart, a format that is no literal or values that do not match it
// fail the run.
TEST(CanonFidelity, PrintsKeepFormatAndEveryValue) {
  const Kept kept[] = {
      {"c",
       R"~(int main() {
    int a = 3, b = 4;
    printf("%d %d\n", a, b);
    printf("big\n");
    printf("%d%%\n", a % 4);
    printf("sum=%ld", a + b);
    return 0;
}
)~",
       R"~(a <- 3
b <- 4
print(paste0(a, " ", b))
print("big")
print(paste0(a - trunc(a / 4) * 4, "%"))
cat(paste0("sum=", a + b))
return(0)
)~",
       R"~(unknown()
assign(target:a value:3)
assign(target:b value:4)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:b))
call(callee:print argument:"big")
call(callee:print argument:call(callee:paste0 argument:(%{numeric.rem.trunc} a 4) argument:"%"))
call(callee:cat argument:call(callee:paste0 argument:"sum=" argument:(+ a b)))
return(value:0))~"},
      {"cpp",
       R"~(int main() {
    int a = 1, b = 2;
    std::cout << a << " " << b << std::endl;
    cout << "n=" << a + b << "\n";
    return 0;
}
)~",
       R"~(a <- 1
b <- 2
print(paste0(a, " ", b))
print(paste0("n=", a + b))
return(0)
)~",
       R"~(unknown()
assign(target:a value:1)
assign(target:b value:2)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:b))
call(callee:print argument:call(callee:paste0 argument:"n=" argument:(+ a b)))
return(value:0))~"},
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        int a = 1, b = 2;
        System.out.printf("%d %d%n", a, b);
        System.out.print(a);
        System.out.println(b);
    }
}
)~",
       R"~(a <- 1
b <- 2
print(paste0(a, " ", b))
cat(a)
print(b)
)~",
       R"~(unknown()
unknown()
assign(target:a value:1)
assign(target:b value:2)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:b))
call(callee:cat argument:a)
call(callee:print argument:b))~"},
      {"go",
       R"~(package main

func main() {
    x, y := 1, 2
    fmt.Printf("%d %v\n", x, y)
    fmt.Println(x, y)
    fmt.Print(x)
}
)~",
       R"~(x <- 1
y <- 2
print(paste0(x, " ", y))
print(paste0(x, " ", y))
cat(x)
)~",
       R"~(module()
unknown()
assign(target:x value:1)
assign(target:y value:2)
call(callee:print argument:call(callee:paste0 argument:x argument:" " argument:y))
call(callee:print argument:call(callee:paste0 argument:x argument:" " argument:y))
call(callee:cat argument:x))~"},
      {"rust",
       R"~(fn main() {
    let a = 1;
    let b = 2;
    println!("{} {}", a, b);
    println!("{b} and {{braces}}");
    print!("{}", a);
}
)~",
       R"~(a <- 1
b <- 2
print(paste0(a, " ", b))
print(paste0(b, " and {braces}"))
cat(a)
)~",
       R"~(unknown()
assign(target:a value:1)
assign(target:b value:2)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:b))
call(callee:print argument:call(callee:paste0 argument:b argument:" and {braces}"))
call(callee:cat argument:a))~"},
      {"zig",
       R"~(pub fn main() void {
    const a: i32 = 1;
    std.debug.print("{d} {d}\n", .{ a, a + 1 });
}
)~",
       R"~(a <- 1
print(paste0(a, " ", a + 1))
)~",
       R"~(unknown()
assign(target:a value:1)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:(+ a 1))))~"},
      {"python",
       R"~(a = 1
b = 2
print(a, b)
print(a, b, sep=", ", end="")
print()
)~",
       R"~(a <- 1
b <- 2
print(paste0(a, " ", b))
cat(paste0(a, ", ", b))
print("")
)~",
       R"~(assign(target:a value:1)
assign(target:b value:2)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:b))
call(callee:cat argument:call(callee:paste0 argument:a argument:", " argument:b))
call(callee:print argument:""))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        int a = 1;
        Console.WriteLine("{0} and {1}", a, a + 1);
        Console.Write(a);
    }
}
)~",
       R"~(a <- 1
print(paste0(a, " and ", a + 1))
cat(a)
)~",
       R"~(unknown()
unknown()
assign(target:a value:1)
call(callee:print argument:call(callee:paste0 argument:a argument:" and " argument:(+ a 1)))
call(callee:cat argument:a))~"},
      {"swift",
       R"~(let a = 1
print(a, "x", separator: "-")
)~",
       R"~(a <- 1
print(paste0(a, "-", "x"))
)~",
       R"~(assign(target:a value:1)
call(callee:print argument:call(callee:paste0 argument:a argument:"-" argument:"x")))~"},
      {"julia",
       R"~(a = 1
println(a, " ", a + 1)
print(a)
)~",
       R"~(a <- 1
print(paste0(a, " ", a + 1))
cat(a)
)~",
       R"~(assign(target:a value:1)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:(+ a 1)))
call(callee:cat argument:a))~"},
      {"kotlin",
       R"~(fun main() {
    val a = 1
    print(a)
    println(a)
}
)~",
       R"~(a <- 1
cat(a)
print(a)
)~",
       R"~(unknown()
assign(target:a value:1)
call(callee:cat argument:a)
call(callee:print argument:a))~"},
      {"nim",
       R"~(let a = 1
echo a, " ", a + 1
)~",
       R"~(a <- 1
print(paste0(a, " ", a + 1))
)~",
       R"~(assign(target:a value:1)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:(+ a 1))))~"},
      {"python",
       R"~(def printBoard(b):
    return b
printBoard(3)
)~",
       R"~(printBoard <- function(b) {
return(b)
}
printBoard(3)
)~",
       R"~(closure[name=printBoard](parameter:b)
return(value:b)
call(callee:printBoard argument:3))~"},
      {"zig",
       R"~(pub fn main() void {
    const a: i32 = 1;
    std.debug.print("{d} {d}\n", .{ a, a + 1 });
}
)~",
       R"~(a <- 1
print(paste0(a, " ", a + 1))
)~",
       R"~(unknown()
assign(target:a value:1)
call(callee:print argument:call(callee:paste0 argument:a argument:" " argument:(+ a 1))))~"},
      {"rust",
       R"~(fn main() {
    println!();
    println!("done");
}
)~",
       R"~(print("")
print("done")
)~",
       R"~(unknown()
call(callee:print argument:"")
call(callee:print argument:"done"))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
  const Refused refused[] = {
      {"c", R"~(int main() {
    printf("%5.2f\n", 3.14159);
    return 0;
}
)~", R"~(statement at line 2 left untranslated: "printf(\"%5.2f\\n\", 3.14159)": the conversion in "%5.2f\\n" has flags, a width or a precision)~"},
      {"c", R"~(int main() {
    printf("%d %d\n", 1);
    return 0;
}
)~", R"~(statement at line 2 left untranslated: "printf(\"%d %d\\n\", 1)": the format "%d %d\\n" needs more values than the 1 given)~"},
      {"go", R"~(package main

func main() {
    fmt.Printf("%T\n", 1)
}
)~", R"~(statement at line 4 left untranslated: "fmt.Printf(\"%T\\n\", 1)": the conversion "%T" has no exact counterpart)~"},
      {"rust", R"~(fn main() {
    println!("{:?}", v);
}
)~", R"~(statement at line 2 left untranslated: "println!(\"{:?}\", v)": the placeholder "{:?}" has no exact counterpart)~"},
      {"python", R"~(import sys
print("x", file=sys.stderr)
)~", R"~(statement at line 2 left untranslated: "print(\"x\", file=sys.stderr)": the argument "file=sys.stderr" cannot be kept)~"},
      {"java", R"~(public class Main {
    public static void main(String[] args) {
        String f = "%d";
        System.out.printf(f, 1);
    }
}
)~", R"~(statement at line 4 left untranslated: "System.out.printf(f, 1)": the format is no string literal)~"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

// "/" between integer operands (literals, names declared or initialised as
// integers, lengths, parameters of integer type) truncates where the
// language says so: the R text writes trunc(a / b) (R's %/% floors, so it
// stays for two literals only) and the event carries "numeric.div.trunc";
// "%" there takes the sign of the dividend: (a - trunc(a / b) * b).
// Python's "/" divides and its "//" floors.
TEST(CanonFidelity, IntegerDivisionTruncates) {
  const Kept kept[] = {
      {"c",
       R"~(int half(int n) {
    return n / 2;
}
int main() {
    int a = -7, b = 2;
    int q = a / b;
    double x = 7.0;
    double y = x / 2;
    int c = 23 / 4;
    int m = (a + b) * 3 / b / 2;
    return 0;
}
)~",
       R"~(half <- function(n) {
return(trunc(n / 2))
}
a <- -7
b <- 2
q <- trunc(a / b)
x <- 7.0
y <- x / 2
c <- 23 %/% 4
m <- trunc((trunc(((a + b) * 3) / b)) / 2)
return(0)
)~",
       R"~(closure[name=half](parameter:n)
return(value:(/{numeric.div.trunc} n 2))
unknown()
assign(target:a value:unary[operator=-](operand:7))
assign(target:b value:2)
assign(target:q value:(/{numeric.div.trunc} a b))
assign(target:x value:7.0)
assign(target:y value:(/ x 2))
assign(target:c value:(/{numeric.div.trunc} 23 4))
assign(target:m value:(/{numeric.div.trunc} (/{numeric.div.trunc} (* (+ a b) 3) b) 2))
return(value:0))~"},
      {"c",
       R"~(int main() {
    int n = 7;
    for (int i = 0; i < n / 2; i++) {
        printf("%d\n", i);
    }
    while (n / 2 > 1) {
        n--;
    }
    return 0;
}
)~",
       R"~(n <- 7
i <- 0
while (i < trunc(n / 2)) {
print(i)
i <- i + 1
}
while (trunc(n / 2) > 1) {
n <- n - 1
}
return(0)
)~",
       R"~(unknown()
assign(target:n value:7)
assign(target:i value:0)
while(condition:(< i (/{numeric.div.trunc} n 2)))
call(callee:print argument:i)
while(condition:(> (/{numeric.div.trunc} n 2) 1))
assign[update_operator=--](target:n value:(- n 1))
return(value:0)
assign(target:i value:(+ i 1)))~"},
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        int total = 23;
        long n = 4;
        System.out.println(total / n);
        double avg = total / 4.0;
    }
}
)~",
       R"~(total <- 23
n <- 4
print(trunc(total / n))
avg <- total / 4.0
)~",
       R"~(unknown()
unknown()
assign(target:total value:23)
assign(target:n value:4)
call(callee:print argument:(/{numeric.div.trunc} total n))
assign(target:avg value:(/ total 4.0)))~"},
      {"go",
       R"~(package main

func main() {
    xs := []int{1, 2, 3}
    lo, hi := 0, len(xs)
    mid := (lo + hi) / 2
    for i := 0; i < hi; i++ {
        fmt.Println(i / 2)
    }
}
)~",
       R"~(xs <- c(1, 2, 3)
lo <- 0
hi <- len(xs)
mid <- trunc((lo + hi) / 2)
i <- 0
while (i < hi) {
print(trunc(i / 2))
i <- i + 1
}
)~",
       R"~(module()
unknown()
assign(target:xs value:aggregate(element:1 element:2 element:3))
assign(target:lo value:0)
assign(target:hi value:call(callee:len argument:xs))
assign(target:mid value:(/{numeric.div.trunc} (+ lo hi) 2))
assign(target:i value:0)
while(condition:(< i hi))
call(callee:print argument:(/{numeric.div.trunc} i 2))
assign(target:i value:(+ i 1)))~"},
      {"rust",
       R"~(fn main() {
    let a = -7;
    let b: i32 = 2;
    let q = a / b;
    for i in 0..5 {
        println!("{}", i / 2);
    }
}
)~",
       R"~(a <- -7
b <- 2
q <- trunc(a / b)
`__matrix_range_71_start` <- 0
`__matrix_range_71_end` <- 4
if (`__matrix_range_71_start` <= `__matrix_range_71_end`) {
for (i in `__matrix_range_71_start`:`__matrix_range_71_end`) {
print(trunc(i / 2))
}
}
)~",
       R"~(unknown()
assign(target:a value:unary[operator=-](operand:7))
assign(target:b value:2)
assign(target:q value:(/{numeric.div.trunc} a b))
assign(target:__matrix_range_71_start value:0)
assign(target:__matrix_range_71_end value:4)
if(condition:(<= __matrix_range_71_start __matrix_range_71_end))
iteration(binding:i iterable:(: __matrix_range_71_start __matrix_range_71_end))
call(callee:print argument:(/{numeric.div.trunc} i 2)))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        int a = 9;
        var b = 2;
        Console.WriteLine(a / b);
    }
}
)~",
       R"~(a <- 9
b <- 2
print(trunc(a / b))
)~",
       R"~(unknown()
unknown()
assign(target:a value:9)
assign(target:b value:2)
call(callee:print argument:(/{numeric.div.trunc} a b)))~"},
      {"kotlin",
       R"~(fun main() {
    val a = 9
    val b: Int = 2
    println(a / b)
}
)~",
       R"~(a <- 9
b <- 2
print(trunc(a / b))
)~",
       R"~(unknown()
assign(target:a value:9)
assign(target:b value:2)
call(callee:print argument:(/{numeric.div.trunc} a b)))~"},
      {"swift",
       R"~(let a = 9
let b: Int = 2
print(a / b)
)~",
       R"~(a <- 9
b <- 2
print(trunc(a / b))
)~",
       R"~(assign(target:a value:9)
assign(target:b value:2)
call(callee:print argument:(/{numeric.div.trunc} a b)))~"},
      {"python",
       R"~(a = 7
b = 2
print(a / b)
print(a // b)
)~",
       R"~(a <- 7
b <- 2
print(a / b)
print(a %/% b)
)~",
       R"~(assign(target:a value:7)
assign(target:b value:2)
call(callee:print argument:(/ a b))
call(callee:print argument:(%/%{numeric.div.floor} a b)))~"},
      {"c",
       R"~(int main() {
    int a = -7;
    int r = a % 2;
    int s = 7 % 2;
    return 0;
}
)~",
       R"~(a <- -7
r <- a - trunc(a / 2) * 2
s <- 7 %% 2
return(0)
)~",
       R"~(unknown()
assign(target:a value:unary[operator=-](operand:7))
assign(target:r value:(%{numeric.rem.trunc} a 2))
assign(target:s value:(%{numeric.rem.trunc} 7 2))
return(value:0))~"},
      {"go",
       R"~(package main

func main() {
    xs := []int{1, 2, 3}
    odd := len(xs) % 2
}
)~",
       R"~(xs <- c(1, 2, 3)
odd <- (len(xs)) - trunc((len(xs)) / 2) * 2
)~",
       R"~(module()
unknown()
assign(target:xs value:aggregate(element:1 element:2 element:3))
assign(target:odd value:(%{numeric.rem.trunc} call(callee:len argument:xs) 2)))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
}

// "+" with a text operand (a string literal, a name holding text, a
// conversion to text; a single-quoted character is no text) concatenates:
// paste0 in the R text, the terms before the first text added first,
// "text.concat" on the events. Mixed with other operators the concatenation
// fails the run.
TEST(CanonFidelity, TextPlusConcatenates) {
  const Kept kept[] = {
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        int total = 12;
        String s = "total=" + total;
        System.out.println("n=" + total + 1);
        System.out.println(1 + total + "!");
        String label = s + " and " + (total * 2);
        System.out.println(label);
    }
}
)~",
       R"~(total <- 12
s <- paste0("total=", total)
print(paste0("n=", total, 1))
print(paste0(1 + total, "!"))
label <- paste0(s, " and ", (total * 2))
print(label)
)~",
       R"~(unknown()
unknown()
assign(target:total value:12)
assign(target:s value:(+{text.concat} "total=" total))
call(callee:print argument:(+{text.concat} (+{text.concat} "n=" total) 1))
call(callee:print argument:(+{text.concat} (+ 1 total) "!"))
assign(target:label value:(+{text.concat} (+{text.concat} s " and ") (* total 2)))
call(callee:print argument:label))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        int total = 3;
        Console.WriteLine("total=" + total);
    }
}
)~",
       R"~(total <- 3
print(paste0("total=", total))
)~",
       R"~(unknown()
unknown()
assign(target:total value:3)
call(callee:print argument:(+{text.concat} "total=" total)))~"},
      {"kotlin",
       R"~(fun main() {
    val name = "x"
    val greeting = "hi " + name
    println(greeting)
}
)~",
       R"~(name <- "x"
greeting <- paste0("hi ", name)
print(greeting)
)~",
       R"~(unknown()
assign(target:name value:"x")
assign(target:greeting value:(+{text.concat} "hi " name))
call(callee:print argument:greeting))~"},
      {"swift",
       R"~(let name = "x"
let n = 2
print("hi " + name + "!")
)~",
       R"~(name <- "x"
n <- 2
print(paste0("hi ", name, "!"))
)~",
       R"~(assign(target:name value:"x")
assign(target:n value:2)
call(callee:print argument:(+{text.concat} (+{text.concat} "hi " name) "!")))~"},
      {"python",
       R"~(name = "ab"
s = name + "!"
print("total: " + s)
)~",
       R"~(name <- "ab"
s <- paste0(name, "!")
print(paste0("total: ", s))
)~",
       R"~(assign(target:name value:"ab")
assign(target:s value:(+{text.concat} name "!"))
call(callee:print argument:(+{text.concat} "total: " s)))~"},
      {"go",
       R"~(package main

func main() {
    name := "x"
    fmt.Println("hi " + name)
}
)~",
       R"~(name <- "x"
print(paste0("hi ", name))
)~",
       R"~(module()
unknown()
assign(target:name value:"x")
call(callee:print argument:(+{text.concat} "hi " name)))~"},
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        char c = 'a';
        int n = 'a' + 1;
        System.out.println("c=" + c);
    }
}
)~",
       R"~(c <- 'a'
n <- 'a' + 1
print(paste0("c=", c))
)~",
       R"~(unknown()
unknown()
assign(target:c value:'a')
assign(target:n value:(+ 'a' 1))
call(callee:print argument:(+{text.concat} "c=" c)))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
  const Refused refused[] = {
      {"java", R"~(public class Main {
    public static void main(String[] args) {
        String s = "a";
        boolean same = s + "b" == "ab";
    }
}
)~", R"~(statement at line 4 left untranslated: "boolean same = s + \"b\" == \"ab\"": the text concatenation in "s + \"b\" == \"ab\"" is mixed with other operators)~"},
      {"python", R"~(s = "ab"
t = s + "x" - 1
)~", R"~(statement at line 2 left untranslated: "t = s + \"x\" - 1": the text concatenation in "s + \"x\" - 1" is mixed with other operators)~"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

// A printed literal that interpolates values (Kotlin's and Julia's "$x",
// Swift's "\(x)", Python's f"{x}", C#'s $"{x}") prints its texts and its
// values; elsewhere, or with a format inside, it fails the run rather than
// being printed as written.
TEST(CanonFidelity, InterpolatedPrintsKeepTheirValues) {
  const Kept kept[] = {
      {"kotlin",
       R"~(fun main() {
    val x = 3
    println("x=$x and ${x + 1}")
    print("\$x is $x")
}
)~",
       R"~(x <- 3
print(paste0("x=", x, " and ", x + 1))
cat(paste0("$x is ", x))
)~",
       R"~(unknown()
assign(target:x value:3)
call(callee:print argument:call(callee:paste0 argument:"x=" argument:x argument:" and " argument:(+ x 1)))
call(callee:cat argument:call(callee:paste0 argument:"$x is " argument:x)))~"},
      {"swift",
       R"~(let x = 3
print("x=\(x) and \(x + 1)")
)~",
       R"~(x <- 3
print(paste0("x=", x, " and ", x + 1))
)~",
       R"~(assign(target:x value:3)
call(callee:print argument:call(callee:paste0 argument:"x=" argument:x argument:" and " argument:(+ x 1))))~"},
      {"julia",
       R"~(x = 3
println("x=$x and $(x + 1)")
)~",
       R"~(x <- 3
print(paste0("x=", x, " and ", x + 1))
)~",
       R"~(assign(target:x value:3)
call(callee:print argument:call(callee:paste0 argument:"x=" argument:x argument:" and " argument:(+ x 1))))~"},
      {"python",
       R"~(x = 3
print(f"x={x} and {x + 1}", 'y={y}')
)~",
       R"~(x <- 3
print(paste0("x=", x, " and ", x + 1, " ", 'y={y}'))
)~",
       R"~(assign(target:x value:3)
call(callee:print argument:call(callee:paste0 argument:"x=" argument:x argument:" and " argument:(+ x 1) argument:" " argument:'y={y}')))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        int x = 3;
        Console.WriteLine($"x={x} {{literal}}");
        Console.Write(x);
    }
}
)~",
       R"~(x <- 3
print(paste0("x=", x, " {literal}"))
cat(x)
)~",
       R"~(unknown()
unknown()
assign(target:x value:3)
call(callee:print argument:call(callee:paste0 argument:"x=" argument:x argument:" {literal}"))
call(callee:cat argument:x))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
  const Refused refused[] = {
      {"kotlin", R"~(fun main() {
    val x = 3
    val s = "v=$x"
}
)~", R"~(statement at line 3 left untranslated: "val s = \"v=$x\"": the interpolating text "\"v=$x\"" is translated only as a printed value)~"},
      {"python", R"~(x = 2.5
print(f"{x:.2f}")
)~", R"~(statement at line 2 left untranslated: "print(f\"{x:.2f}\")": the interpolation "{x:.2f}" has no exact counterpart)~"},
      {"csharp", R"~(class Program {
    static void Main() {
        double x = 2.5;
        Console.WriteLine($"{x:F2}");
    }
}
)~", R"~(statement at line 4 left untranslated: "Console.WriteLine($\"{x:F2}\")": the interpolation "{x:F2}" has no exact counterpart)~"},
  };
  for (const Refused& c : refused) ExpectRefused(c);
}

// An annotated declaration assigns the name before its ":" (not a type of
// its annotation), and Rust's vec![...] is the list it builds.
TEST(CanonFidelity, AnnotatedDeclarationsAssignTheirName) {
  const Kept kept[] = {
      {"rust",
       R"~(fn main() {
    let mut m: HashMap<String, i32> = HashMap::new();
    let v: Vec<i64> = vec![1, 2];
}
)~",
       R"~(m <- HashMap::new()
v <- c(1, 2)
)~",
       R"~(unknown()
assign(target:m value:member(base:HashMap member:call(callee:new)))
assign(target:v value:aggregate(element:1 element:2)))~"},
      {"kotlin",
       R"~(fun main() {
    val p: Point = Point(1, 2)
    var xs: List<Int> = listOf(1)
}
)~",
       R"~(p <- Point(1, 2)
xs <- c(1)
)~",
       R"~(unknown()
assign(target:p value:call(callee:Point argument:1 argument:2))
assign(target:xs value:call(callee:listOf argument:1)))~"},
      {"swift",
       R"~(let names: [String] = ["a"]
var total: Int = 0
)~",
       R"~(names <- c("a")
total <- 0
)~",
       R"~(assign(target:names value:aggregate(element:"a"))
assign(target:total value:0))~"},
      {"python",
       R"~(count: int = 0
)~",
       R"~(count <- 0
)~",
       R"~(assign(target:count value:0))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
}

// break and next are statements of their own, and a counting loop's advance
// is an assignment in its body, both before a next and at the body's end: the
// events say what the R text says.
TEST(CanonFidelity, LoopControlAndAdvanceAreStatements) {
  const Kept kept[] = {
      {"c",
       R"~(int s(int n) {
    int t = 0;
    for (int i = 0; i < n; i++) {
        if (i == 3) {
            continue;
        }
        if (i == 5) {
            break;
        }
        t = t + i;
    }
    return t;
}
)~",
       R"~(s <- function(n) {
t <- 0
i <- 0
while (i < n) {
if (i == 3) {
i <- i + 1
next
}
if (i == 5) {
break
}
t <- t + i
i <- i + 1
}
return(t)
}
)~",
       R"~(closure[name=s](parameter:n)
assign(target:t value:0)
assign(target:i value:0)
while(condition:(< i n))
if(condition:(== i 3))
assign(target:i value:(+ i 1))
continue()
if(condition:(== i 5))
break()
assign(target:t value:(+ t i))
return(value:t)
assign(target:i value:(+ i 1)))~"},
      {"python",
       R"~(def s(a):
    while a > 0:
        if a == 3:
            break
        a = a - 1
        if a == 7:
            continue
    return a
)~",
       R"~(s <- function(a) {
while (a > 0) {
if (a == 3) {
break
}
a <- a - 1
if (a == 7) {
next
}
}
return(a)
}
)~",
       R"~(closure[name=s](parameter:a)
while(condition:(> a 0))
if(condition:(== a 3))
break()
assign(target:a value:(- a 1))
if(condition:(== a 7))
continue()
return(value:a))~"},
      {"r",
       R"~(i <- 0
while (i < 10) {
  i <- i + 1
  if (i == 2) {
    next
  }
  if (i == 4) {
    break
  }
}
)~",
       R"~(i <- 0
while (i < 10) {
i <- i + 1
if (i == 2) {
next
}
if (i == 4) {
break
}
}
)~",
       R"~(assign(target:i value:0)
while(condition:(< i 10))
assign(target:i value:(+ i 1))
if(condition:(== i 2))
continue()
if(condition:(== i 4))
break())~"},
  };
  for (const Kept& c : kept) ExpectKept(c);

  // The advance at the end of the C loop belongs to the loop's body: its
  // event comes last and names the while as its parent, as does the one
  // before next name its if.
  auto p = Canonicalize("c", kept[0].code);
  ASSERT_TRUE(p.ok());
  const auto& events = p.value().SemanticEvents;
  int64_t loop = -1, guard = -1;
  for (const auto& e : events) {
    if (e.StructureKind == "while") loop = e.ID;
    if (e.StructureKind == "if" && guard < 0) guard = e.ID;
  }
  ASSERT_GE(loop, 0);
  ASSERT_GE(guard, 0);
  EXPECT_EQ(events.back().StructureKind, "assign");
  EXPECT_EQ(events.back().ParentID, loop);
  for (const auto& e : events) {
    if (e.StructureKind == "continue" || e.StructureKind == "break") EXPECT_GT(e.ParentID, loop) << e.StructureKind;
    if (e.StructureKind == "assign" && e.ID > guard && e.ID < guard + 6) EXPECT_EQ(e.ParentID, guard);
  }
}

// A class of any name holding the program's methods is read statement by
// statement, as the entry class (Program, Main) is; a header that did not
// open a block would make the whole class one statement and lose it.
TEST(CanonFidelity, ClassBodiesAreRead) {
  const Kept kept[] = {
      {"java",
       R"~(public class Shapes {
    static int twice(int a) {
        return a * 2;
    }

    public static void main(String[] args) {
        int x = twice(3);
        System.out.println(x);
    }
}
)~",
       R"~(twice <- function(a) {
return(a * 2)
}
x <- twice(3)
print(x)
)~",
       R"~(unknown()
closure[name=twice](parameter:a)
return(value:(* a 2))
unknown()
assign(target:x value:call(callee:twice argument:3))
call(callee:print argument:x))~"},
      {"csharp",
       R"~(class P {
    static void Main() {
        int x = 3;
        Console.WriteLine(x);
    }
}
)~",
       R"~(x <- 3
print(x)
)~",
       R"~(unknown()
unknown()
assign(target:x value:3)
call(callee:print argument:x))~"},
  };
  for (const Kept& c : kept) ExpectKept(c);
}

// A loop over a bounded range assigns its first and last values to helpers,
// guards against an empty range and iterates over the range between them,
// in the events as in the R text; a loop over a list iterates over the list
// however its header writes it (Java's ":", C#'s foreach). A negated value
// and the print of one value read alike in every language.
TEST(CanonFidelity, RangeAndListLoopsAreRead) {
  const Kept kept[] = {
      {"python",
       R"~(def total(n):
    t = 0
    for i in range(n):
        t = t + i
    return t
)~",
       R"~(total <- function(n) {
t <- 0
`__matrix_range_28_start` <- 0
`__matrix_range_28_end` <- (n) - 1
if (`__matrix_range_28_start` <= `__matrix_range_28_end`) {
for (i in `__matrix_range_28_start`:`__matrix_range_28_end`) {
t <- t + i
}
}
return(t)
}
)~",
       R"~(closure[name=total](parameter:n)
assign(target:t value:0)
assign(target:__matrix_range_28_start value:0)
assign(target:__matrix_range_28_end value:(- n 1))
if(condition:(<= __matrix_range_28_start __matrix_range_28_end))
iteration(binding:i iterable:(: __matrix_range_28_start __matrix_range_28_end))
assign(target:t value:(+ t i))
return(value:t))~"},
      {"rust",
       R"~(fn main() {
    let n = 3;
    for i in 0..n {
        println!("{}", -i);
    }
}
)~",
       R"~(n <- 3
`__matrix_range_31_start` <- 0
`__matrix_range_31_end` <- (n) - 1
if (`__matrix_range_31_start` <= `__matrix_range_31_end`) {
for (i in `__matrix_range_31_start`:`__matrix_range_31_end`) {
print(-i)
}
}
)~",
       R"~(unknown()
assign(target:n value:3)
assign(target:__matrix_range_31_start value:0)
assign(target:__matrix_range_31_end value:(- n 1))
if(condition:(<= __matrix_range_31_start __matrix_range_31_end))
iteration(binding:i iterable:(: __matrix_range_31_start __matrix_range_31_end))
call(callee:print argument:unary[operator=-](operand:i)))~"},
      {"kotlin",
       R"~(fun main() {
    val n = 3
    for (i in 1 until n) {
        println(i)
    }
}
)~",
       R"~(n <- 3
`__matrix_range_31_start` <- 1
`__matrix_range_31_end` <- (n) - 1
if (`__matrix_range_31_start` <= `__matrix_range_31_end`) {
for (i in `__matrix_range_31_start`:`__matrix_range_31_end`) {
print(i)
}
}
)~",
       R"~(unknown()
assign(target:n value:3)
assign(target:__matrix_range_31_start value:1)
assign(target:__matrix_range_31_end value:(- n 1))
if(condition:(<= __matrix_range_31_start __matrix_range_31_end))
iteration(binding:i iterable:(: __matrix_range_31_start __matrix_range_31_end))
call(callee:print argument:i))~"},
      {"java",
       R"~(public class Main {
    public static void main(String[] args) {
        int[] xs = {4, 5};
        for (int x : xs) {
            System.out.println(-x);
        }
    }
}
)~",
       R"~(xs <- c(4, 5)
for (x in xs) {
print(-x)
}
)~",
       R"~(unknown()
unknown()
assign(target:xs value:aggregate(element:4 element:5))
iteration(binding:x iterable:xs)
call(callee:print argument:unary[operator=-](operand:x)))~"},
      {"csharp",
       R"~(class Program {
    static void Main() {
        int[] xs = {4, 5};
        foreach (var x in xs) {
            Console.WriteLine(x);
        }
    }
}
)~",
       R"~(xs <- c(4, 5)
for (x in xs) {
print(x)
}
)~",
       R"~(unknown()
unknown()
assign(target:xs value:aggregate(element:4 element:5))
iteration(binding:x iterable:xs)
call(callee:print argument:x))~"},
      {"nim",
       R"~(for i in 0..<3:
  echo i
)~",
       R"~(`__matrix_range_0_start` <- 0
`__matrix_range_0_end` <- 2
if (`__matrix_range_0_start` <= `__matrix_range_0_end`) {
for (i in `__matrix_range_0_start`:`__matrix_range_0_end`) {
print(i)
}
}
)~",
       R"~(assign(target:__matrix_range_0_start value:0)
assign(target:__matrix_range_0_end value:2)
if(condition:(<= __matrix_range_0_start __matrix_range_0_end))
iteration(binding:i iterable:(: __matrix_range_0_start __matrix_range_0_end))
call(callee:print argument:i))~"},
      {"julia",
       R"~(for i in 1:3
    println(i)
end
)~",
       R"~(`__matrix_range_0_start` <- 1
`__matrix_range_0_end` <- 3
if (`__matrix_range_0_start` <= `__matrix_range_0_end`) {
for (i in `__matrix_range_0_start`:`__matrix_range_0_end`) {
print(i)
}
}
)~",
       R"~(assign(target:__matrix_range_0_start value:1)
assign(target:__matrix_range_0_end value:3)
if(condition:(<= __matrix_range_0_start __matrix_range_0_end))
iteration(binding:i iterable:(: __matrix_range_0_start __matrix_range_0_end))
call(callee:print argument:i))~"},
      {"swift",
       R"~(let n = 2
for i in 0..<n {
    print(i)
}
)~",
       R"~(n <- 2
`__matrix_range_10_start` <- 0
`__matrix_range_10_end` <- (n) - 1
if (`__matrix_range_10_start` <= `__matrix_range_10_end`) {
for (i in `__matrix_range_10_start`:`__matrix_range_10_end`) {
print(i)
}
}
)~",
       R"~(assign(target:n value:2)
assign(target:__matrix_range_10_start value:0)
assign(target:__matrix_range_10_end value:(- n 1))
if(condition:(<= __matrix_range_10_start __matrix_range_10_end))
iteration(binding:i iterable:(: __matrix_range_10_start __matrix_range_10_end))
call(callee:print argument:i))~"},
  };
  for (const Kept& c : kept) {
    ExpectKept(c);
    // The loop of a range runs inside its guard.
    auto p = Canonicalize(c.language, c.code);
    ASSERT_TRUE(p.ok());
    int64_t guard = -1;
    for (const auto& e : p.value().SemanticEvents) {
      if (e.StructureKind == "if") guard = e.ID;
      if (e.StructureKind == "iteration") {
        EXPECT_EQ(e.ParentID, guard) << c.language;
      }
    }
  }
}

}  // namespace
}  // namespace qm::matrixir
