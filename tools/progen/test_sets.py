"""The differential runner builds the texts of one language as a set (one
compiler run) and runs each program from it: each program's output, exit
status and build failure must be what they are when it is built alone."""

import os
import shutil
import sys
import tempfile
import unittest
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import differential as d  # noqa: E402

# Per language: two programs declaring the same names (the second ends with
# status 3; the first reaches the end of its main), one that does not build,
# and the name the build log of the latter must hold.
PROGRAMS = {
    "c": ("""#include <stdio.h>
int count = 2;
int twice(int x) { return 2 * x + count; }
int main(void) {
  printf("A %d\\n", twice(2));
}
""", """#include <stdio.h>
#include <stdlib.h>
static int count = 3;
int twice(int x) { return 3 * x; }
int main(void) {
  printf("B %d\\n", twice(count));
  return 3;
}
""", """#include <stdio.h>
int main(void) {
  printf("%d\\n", missing_name);
  return 0;
}
""", "missing_name"),
    "cpp": ("""#include <iostream>
int count = 2;
int twice(int x) { return 2 * x + count; }
int main() {
  std::cout << "A " << twice(2) << std::endl;
}
""", """#include <cstdio>
#include <string>
int count = 3;
int twice(int x) { return 3 * x; }
int main() {
  std::printf("B %d\\n", twice(count));
  return 3;
}
""", """#include <iostream>
int main() {
  std::cout << missing_name << std::endl;
  return 0;
}
""", "missing_name"),
    "rust": ("""fn twice(x: i64) -> i64 {
    2 * x + 2
}

fn main() {
    println!("A {}", twice(2));
}
""", """use std::process;

fn twice(x: i64) -> i64 {
    3 * x
}

fn main() {
    println!("B {}", twice(3));
    process::exit(3);
}
""", """fn main() {
    println!("{}", missing_name);
}
""", "missing_name"),
    "go": ("""package main

import "fmt"

var count = 2

func twice(x int) int { return 2*x + count }

func main() {
	fmt.Println("A", twice(2))
}
""", """package main

import (
	"fmt"
	"os"
)

var count = 3

func twice(x int) int { return 3 * x }

func main() {
	fmt.Println("B", twice(count))
	os.Exit(3)
}
""", """package main

import "fmt"

func main() {
	fmt.Println(missing_name)
}
""", "missing_name"),
    "nim": ("""import std/strutils
var count = 2
proc twice(x: int): int = 2 * x + count
echo "A ", twice(2)
""", """var count = 3
proc twice(x: int): int =
  if x <= 0: 0 else: 3 + twice(x - 1)
echo "B ", twice(count)
quit(3)
""", """echo missing_name
""", "missing_name"),
}


# Per language run in one process: programs whose run there could differ
# from their run alone (an exit with a status, an error after output, a
# return outside a function, names left behind for the next program, state
# of the process changed), each with the output it prints alone and whether
# it ends cleanly (a program that does not is run alone).
BATCHED = {
    "python": [
        ('print("A", 1 + 2)\n', True),
        ('import sys\nprint("B")\nsys.exit(3)\n', False),
        ('print("C")\nprint(undefined_name)\n', False),
        ('def main():\n    print("D", __name__)\n\nif __name__ == "__main__":\n    main()\n', True),
        ('import sys\nsys.setrecursionlimit(50)\nsys.stdout.write("E\\n")\n', True),
        ('def f(n):\n    return 0 if n == 0 else 1 + f(n - 1)\nprint(f(400))\nprint("x" in globals())\n', True),
        ('import sys\nprint("F")\nsys.exit(0)\n', True),
    ],
    "r": [
        ('x <- 3\nprint(x)\n(y <- 4)\ncat("A", x, "\\n")\ninvisible(5)\n', True),
        ('cat("B\\n")\nquit(status = 3)\n', False),
        ('cat("C\\n")\nprint(undefined_name)\n', False),
        ('if (TRUE) return(5)\nprint("after")\n', False),
        ('f <- function() { w <<- 2 }\nf()\nprint(w)\noptions(digits = 3)\nprint(pi)\n', True),
        ('print(exists("w"))\nprint(exists("x"))\nprint(pi)\n', True),
        ('g <- function(n) if (n == 0) 0 else 1 + g(n - 1)\nprint(g(300))\n', True),
    ],
    "java": [
        ('public class Main {\n  static int n = 1;\n  public static void main(String[] a) {\n'
         '    n++;\n    System.out.println("A " + n);\n  }\n}\n', True),
        ('public class Main {\n  public static void main(String[] a) {\n    System.out.println("B");\n'
         '    System.exit(3);\n  }\n}\n', False),
        ('public class Main {\n  public static void main(String[] a) {\n    System.out.println("C");\n'
         '    int[] v = new int[1];\n    v[2] = 1;\n  }\n}\n', False),
        ('public class Main {\n  static int n = 1;\n  public static void main(String[] a) {\n'
         '    n += 5;\n    System.out.print("D " + n + "\\n");\n  }\n}\n', True),
    ],
    "kotlin": [
        ('var n = 1\nfun main() {\n    n++\n    println("A $n")\n}\n', True),
        ('fun main() {\n    println("B")\n    kotlin.system.exitProcess(3)\n}\n', False),
        ('fun main() {\n    println("C")\n    val v = IntArray(1)\n    v[2] = 1\n}\n', False),
        ('var n = 1\nfun main(args: Array<String>) {\n    n += 5\n    println("D $n")\n}\n', True),
    ],
    "csharp": [
        ('using System;\nclass P {\n  static int n = 1;\n  static void Main() {\n    n++;\n'
         '    Console.WriteLine("A " + n);\n  }\n}\n', True),
        ('using System;\nclass P {\n  static int Main() {\n    Console.WriteLine("B");\n    return 3;\n  }\n}\n',
         False),
        ('using System;\nclass P {\n  static void Main() {\n    Console.WriteLine("C");\n'
         '    int[] v = new int[1];\n    v[2] = 1;\n  }\n}\n', False),
        ('using System;\nclass P {\n  static void Main() {\n    Console.WriteLine("D");\n'
         '    Environment.Exit(4);\n  }\n}\n', False),
        ('using System;\nclass P {\n  static int n = 1;\n  static void Main(string[] args) {\n    n += 5;\n'
         '    Console.Write("E " + n + "\\n");\n  }\n}\n', True),
    ],
}


class BatchRuns(unittest.TestCase):
    """The programs of a set run one after another in one process print and
    end as they do alone; those that end cleanly are judged by that run."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="progen-batch-")
        self.pool = ThreadPoolExecutor(max_workers=4)

    def tearDown(self):
        self.pool.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)

    def test_each_program_runs_as_alone(self):
        for language, cases in BATCHED.items():
            tool = d.TOOLCHAINS[language][1]
            if not shutil.which(tool) or (language in ("java", "kotlin") and not shutil.which("java")):
                continue
            with self.subTest(language=language):
                texts = [text for text, _ in cases]
                runs = d.build_and_run_set(os.path.join(self.root, language), language, texts, self.root, self.pool)
                for k, (text, clean) in enumerate(cases):
                    alone = d.build_and_run(os.path.join(self.root, "alone", language, str(k)), language, text,
                                            self.root)
                    self.assertTrue(alone.built, alone.build_log)
                    self.assertEqual((runs[k].built, runs[k].status, runs[k].out),
                                     (alone.built, alone.status, alone.out), "program %d:\n%s" % (k, text))
                    ran_in_batch = os.path.exists(os.path.join(self.root, language, "s0", "p%d" % k, "batch.out"))
                    if clean:
                        # a clean program is judged by its run in the batch
                        self.assertTrue(ran_in_batch, "program %d ran alone" % k)


class SetRuns(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="progen-sets-")
        self.pool = ThreadPoolExecutor(max_workers=4)

    def tearDown(self):
        self.pool.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)

    def test_each_program_runs_as_alone(self):
        for language, (first, second, broken, name) in PROGRAMS.items():
            if not shutil.which(d.TOOLCHAINS[language][1]):
                continue
            with self.subTest(language=language):
                # the broken program between the two others: leaving it out
                # must not shift the others' runs
                runs = d.build_and_run_set(os.path.join(self.root, language), language, [first, broken, second],
                                           self.root, self.pool)
                a, bad, b = runs
                self.assertTrue(a.built, a.build_log)
                self.assertEqual((a.status, a.out), (0, "A 6\n"), a.err)
                self.assertTrue(b.built, b.build_log)
                self.assertEqual((b.status, b.out), (3, "B 9\n"), b.err)
                self.assertFalse(bad.built)
                self.assertIn(name, bad.build_log)
                self.assertNotIn("q_p", bad.build_log)

    def test_failure_naming_no_program_is_narrowed(self):
        # a link error names an object, not a program's file: the set is
        # split until the program that fails is found; only it is built alone
        cases = [
            ("c", '#include <stdio.h>\nint main(void) {\n  printf("A\\n");\n  return 0;\n}\n',
             'int missing_function(void);\nint main(void) {\n  return missing_function();\n}\n',
             "missing_function"),
        ]
        for language, good, broken, name in cases:
            if not shutil.which(d.TOOLCHAINS[language][1]):
                continue
            with self.subTest(language=language):
                texts = [good] * 5 + [broken] + [good] * 2
                root = os.path.join(self.root, "narrow-" + language)
                runs = d.build_and_run_set(root, language, texts, self.root, self.pool)
                for k, run in enumerate(runs):
                    if texts[k] is broken:
                        self.assertFalse(run.built)
                        self.assertIn(name, run.build_log)
                    else:
                        self.assertEqual((run.built, run.status, run.out), (True, 0, "A\n"), run.build_log)
                        self.assertFalse(os.path.exists(os.path.join(root, "s0", "p%d" % k, "alone")),
                                         "program %d was built alone" % k)

    def test_nim_top_level_kept(self):
        # a Nim program's top level becomes a procedure in a set: its
        # procedures still see the top level's variables as they change; a
        # text the wrapping would change is built alone (its output is what
        # each program prints alone, and whether it was built in the set)
        cases = [
            ('var n = 1\nproc bump() = n += 1\nbump()\nn = n * 10\nbump()\necho n\n', "21\n", True),
            ('when isMainModule:\n  echo "main"\n', "main\n", False),
            ('const text = """\nline\n  two\n"""\necho text.len\n', "11\n", False),
            ('import std/strutils\nproc f(n: int): int =\n  if n == 0: 0 else: 1 + f(n - 1)\n'
             'echo f(5), " ", "x".repeat(3)\nlet s = @[1, 2, 3]\necho s\n', "5 xxx\n@[1, 2, 3]\n", True),
        ]
        if not shutil.which("nim"):
            self.skipTest("nim missing")
        root = os.path.join(self.root, "nim-top")
        runs = d.build_and_run_set(root, "nim", [text for text, _, _ in cases], self.root, self.pool)
        for k, (text, out, in_set) in enumerate(cases):
            self.assertEqual((runs[k].built, runs[k].status, runs[k].out), (True, 0, out), "program %d:\n%s" % (k, text))
            self.assertEqual(os.path.exists(os.path.join(root, "s0", "p%d" % k, "q_p%d.nim" % k)), in_set, text)

    def test_output_before_the_entry_runs_alone(self):
        # code that runs before main (a Go init function, a C++ static
        # initialiser) would run for every program of the set
        cases = [
            ("go", 'package main\n\nimport "fmt"\n\nfunc init() {\n\tfmt.Println("init")\n}\n\n'
                   'func main() {\n\tfmt.Println("main")\n}\n', "init\nmain\n"),
            ("cpp", '#include <cstdio>\nstruct Hello {\n  Hello() { std::puts("init"); }\n};\nHello hello;\n'
                    'int main() {\n  std::puts("main");\n  return 0;\n}\n', "init\nmain\n"),
        ]
        for language, text, alone in cases:
            if not shutil.which(d.TOOLCHAINS[language][1]):
                continue
            with self.subTest(language=language):
                plain = PROGRAMS[language][0]
                runs = d.build_and_run_set(os.path.join(self.root, "init-" + language), language, [plain, text],
                                           self.root, self.pool)
                self.assertEqual((runs[0].status, runs[0].out), (0, "A 6\n"))
                self.assertEqual((runs[1].status, runs[1].out), (0, alone))

    def test_panic_message_names_the_programs_own_file(self):
        if not shutil.which("rustc"):
            self.skipTest("rustc missing")
        fine = 'fn main() {\n    println!("fine");\n}\n'
        panics = 'fn main() {\n    let v: Vec<i64> = Vec::new();\n    println!("{}", v[3]);\n}\n'
        runs = d.build_and_run_set(os.path.join(self.root, "panic"), "rust", [fine, panics], self.root, self.pool)
        self.assertEqual((runs[0].status, runs[0].out), (0, "fine\n"))
        self.assertEqual(runs[1].status, 101)
        self.assertIn("program.rs:3:", runs[1].err)
        self.assertNotIn("p1/", runs[1].err)


def _kotlin_prelude(setting=None):
    text = "\n".join(d._prelude_lines("kotlin") or []) + "\n"
    if setting is not None:
        text = text.replace("var rPrintDigits = 0\n", "var rPrintDigits = %d\n" % setting)
    return text


class SharedPrelude(unittest.TestCase):
    """Runtime-form texts of one set import the runtime prelude from a package
    compiled once; each prints, ends and fails to build as it does alone."""

    def test_which_texts_share_the_prelude(self):
        if not d._prelude_lines("kotlin"):
            self.skipTest("no Kotlin prelude")
        prelude = _kotlin_prelude()
        cases = [
            ("the prelude and a program", prelude + "fun main() { println(rText(2.5)) }\n", True),
            ("imports ahead of it", "import kotlin.math.abs\n\n" + prelude + "fun main() { println(abs(-1)) }\n",
             True),
            ("another setting", _kotlin_prelude(7) + "fun main() { println(rPrintDigits) }\n", True),
            ("no prelude", "fun main() { println(1) }\n", False),
            ("a prelude line changed", prelude.replace("fun rTruth(", "fun rTruth2(") + "fun main() {}\n", False),
            ("a code line ahead of it", "val x = 1\n" + prelude + "fun main() {}\n", False),
            ("a name the prelude declares", prelude + "fun rText(v: Int): String = \"int\"\n"
             "fun main() { println(rText(3)) }\n", False),
            ("an extension the prelude declares", prelude + "fun Double.rNumText(): String = \"x\"\n"
             "fun main() {}\n", False),
            ("a setting assigned", prelude + "fun main() {\n    rPrintDigits = 7\n}\n", False),
            ("a setting raised", prelude + "fun main() {\n    rPrintDigits += 1\n}\n", False),
            ("a setting compared", prelude + "fun main() { println(rPrintDigits == 0) }\n", True),
        ]
        for what, text, shared in cases:
            with self.subTest(what):
                self.assertEqual(d.split_prelude("kotlin", text) is not None, shared)

    def test_each_program_runs_as_alone(self):
        if not shutil.which("kotlinc") or not d._prelude_lines("kotlin"):
            self.skipTest("kotlinc or the Kotlin prelude missing")
        prelude = _kotlin_prelude()
        # text, the output and status alone, whether it is built importing
        # the shared prelude
        cases = [
            (prelude + 'fun main() { println(rText(2.5) + " " + rText(4.0)) }\n', "2.5 4\n", 0, True),
            # a file-private function of the prelude, read by the program
            (prelude + 'fun main() { println(rText(rBinary("+", 1.0, 2.0))) }\n', "3\n", 0, True),
            # its own overload wins in its own file; it keeps its own form
            (prelude + 'fun rText(v: Int): String = "int"\nfun main() { println(rText(3)) }\n', "int\n", 0, False),
            # it changes a setting the next program of the process would see
            (prelude + "fun main() {\n    rPrintDigits = 7\n    println(rPrintDigits)\n}\n", "7\n", 0, False),
            (prelude + "fun main() { println(rPrintDigits) }\n", "0\n", 0, True),
            (prelude + 'fun main() {\n    println("before")\n    val v = IntArray(1)\n    v[2] = 1\n}\n',
             "before\n", 1, True),
        ]
        texts = [c[0] for c in cases]
        root = os.path.join(self.root, "kotlin")
        runs = d.build_and_run_set(root, "kotlin", texts, self.root, self.pool)
        for k, (text, out, status, shared) in enumerate(cases):
            with self.subTest(program=k):
                self.assertEqual((runs[k].built, runs[k].status, runs[k].out), (True, status, out), runs[k].err)
                with open(os.path.join(root, "s0", "p%d" % k, "program.kt")) as f:
                    self.assertEqual("import q_prelude" in f.read(), shared)
        # the prelude is compiled once, into the round's cache
        self.assertEqual(len([p for p in os.listdir(os.path.join(self.root, "preludes"))
                              if os.path.exists(os.path.join(self.root, "preludes", p, "prelude.jar"))]), 1)

    def test_cpp_programs_run_as_alone(self):
        if not shutil.which("g++") or not d._prelude_lines("cpp"):
            self.skipTest("g++ or the C++ prelude missing")
        prelude = "\n".join(d._prelude_lines("cpp")) + "\nRValue native_var_0; RValue native_function_0;\n"
        digits = prelude.replace("static int r_print_digits = 0;", "static int r_print_digits = 7;")
        cases = [
            (prelude + 'int main() {\n    std::cout << r_number_text(2.5) << " " << r_number_text(4) << std::endl;\n}\n',
             True),
            (digits + "int main() {\n    std::cout << r_print_digits << std::endl;\n    return 0;\n}\n", True),
            # its own overload is the better match in its own namespace
            (prelude + 'static std::string r_number_text(int) { return "int"; }\n'
             "int main() {\n    std::cout << r_number_text(3) << std::endl;\n    return 0;\n}\n", False),
            (prelude + "int main() {\n    r_print_digits = 7;\n    std::cout << r_print_digits << std::endl;\n}\n",
             False),
            (prelude + 'int main() {\n    std::cout << "before" << std::endl;\n    return 4;\n}\n', True),
            (prelude + "int main() {\n    std::cout << missing_name << std::endl;\n}\n", True),
        ]
        root = os.path.join(self.root, "cpp")
        runs = d.build_and_run_set(root, "cpp", [text for text, _ in cases], self.root, self.pool)
        for k, (text, shared) in enumerate(cases):
            with self.subTest(program=k):
                alone = d.build_and_run(os.path.join(self.root, "alone", str(k)), "cpp", text, self.root)
                self.assertEqual((runs[k].built, runs[k].status, runs[k].out), (alone.built, alone.status, alone.out),
                                 runs[k].build_log)
                self.assertEqual(d.split_prelude("cpp", text) is not None, shared)
        self.assertFalse(runs[-1].built)
        self.assertIn("missing_name", runs[-1].build_log)
        self.assertEqual(runs[0].out, "2.5 4\n")

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="progen-prelude-")
        self.pool = ThreadPoolExecutor(max_workers=4)

    def tearDown(self):
        self.pool.shutdown()
        shutil.rmtree(self.root, ignore_errors=True)


class Blame(unittest.TestCase):
    def test_lines_that_blame_a_file(self):
        cases = [
            ("gcc error", "p1/q_p1.c:3:18: error: 'x' undeclared", "p1/q_p1.c", True),
            ("gcc warning", "p1/q_p1.c:3:18: warning: unused", "p1/q_p1.c", False),
            ("another program", "p11/program.cpp:3:1: error: boom", "p1/program.cpp", False),
            ("included through the unit", "In file included from programs.cpp:4:\n"
             "p2/program.cpp:7:3: error: no match", "p2/program.cpp", True),
            ("javac", "p0/Main.java:5: error: cannot find symbol", "p0/Main.java", True),
            ("go, package path", "p3/program.go:9:2: undefined: y", "p3/program.go", True),
            ("go, relative", "./p3/program.go:9:2: undefined: y", "p3/program.go", True),
            ("mcs", "p4/program.cs(12,7): error CS0103: The name", "p4/program.cs", True),
            ("rustc error", "error[E0425]: cannot find value\n  --> p5/program.rs:2:20", "p5/program.rs", True),
            ("rustc warning", "warning: unused variable\n  --> p5/program.rs:2:9", "p5/program.rs", False),
            ("kotlinc", "p6/program.kt:4:5: error: unresolved reference", "p6/program.kt", True),
            ("no position", "p6/program.kt is fine", "p6/program.kt", False),
        ]
        for what, log, file, want in cases:
            with self.subTest(what):
                self.assertEqual(d.blamed(log, file), want)


if __name__ == "__main__":
    unittest.main()
