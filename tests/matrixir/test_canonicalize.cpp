// The canonicaliser: block structure, loops, branches, errors and the
// semantic event pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "matrixir/analyze.h"
#include "matrixir/canonicalize.h"
#include "matrixir/spaces.h"
#include "support/format.h"
#include "../testing/program_run.h"

namespace qm::matrixir {
namespace {

using Lines = std::vector<std::string>;

CanonicalProgram Canon(const std::string& language, const std::string& code) {
  auto program = Canonicalize(language, code);
  EXPECT_TRUE(program.ok()) << language << ": " << code << ": " << program.error().Text();
  return program.ok() ? program.value() : CanonicalProgram{};
}

Lines RLines(const std::string& language, const std::string& code) {
  CanonicalProgram p = Canon(language, code);
  Lines out;
  std::string line;
  for (char c : p.R) {
    if (c == '\n') {
      out.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return out;
}

std::string CanonError(const std::string& language, const std::string& code) {
  auto program = Canonicalize(language, code);
  return program.ok() ? "no error" : program.error().Text();
}

TEST(Canonicalize, EmptyCode) {
  CanonicalProgram p = Canon("python", "");
  EXPECT_EQ(p.Source, "python");
  EXPECT_EQ(p.R, "\n");
  EXPECT_TRUE(p.Nodes.empty());
  EXPECT_TRUE(p.Events.empty());
  EXPECT_TRUE(p.SemanticEvents.empty());
  EXPECT_EQ(p.Actions.Rows, 0);
  EXPECT_EQ(p.Actions.Cols, 18);
  ASSERT_NE(p.Graph, nullptr);
  EXPECT_EQ(p.Graph->Nodes.size(), 1u);
  EXPECT_EQ(p.Graph->Nodes[0].Vector, Basis(48, SemProgram));
  EXPECT_EQ(p.Grammar, GrammarProfile("python").value());
  EXPECT_EQ(p.Roles.Rows, 0);
  EXPECT_EQ(p.Roles.Cols, 3);
}

TEST(Canonicalize, Programs) {
  struct Case {
    std::string language;
    std::string code;
    Lines r;
  };
  const Case cases[] = {
      // The bounded range runs while its next value has not passed the last; its helper names carry the
      // statement's offset.
      {"python", "for i in range(3):\n    print(i)\n",
       {"`__matrix_range_0_next` <- 0", "`__matrix_range_0_end` <- 2", "while (`__matrix_range_0_next` <= `__matrix_range_0_end`) {", "i <- `__matrix_range_0_next`", "print(i)", "`__matrix_range_0_next` <- `__matrix_range_0_next` + 1", "}"}},
      {"python", "x = 1\nfor i in range(n):\n    pass\n",
       {"x <- 1", "`__matrix_range_6_next` <- 0", "`__matrix_range_6_end` <- (n) - 1", "while (`__matrix_range_6_next` <= `__matrix_range_6_end`) {", "i <- `__matrix_range_6_next`", "`__matrix_range_6_next` <- `__matrix_range_6_next` + 1", "}"}},
      {"python", "__matrix_range_ = 0\nfor i in range(2):\n    pass\n",
       {"__matrix_range_ <- 0", "`___matrix_range_20_next` <- 0", "`___matrix_range_20_end` <- 1", "while (`___matrix_range_20_next` <= `___matrix_range_20_end`) {", "i <- `___matrix_range_20_next`", "`___matrix_range_20_next` <- `___matrix_range_20_next` + 1", "}"}},
      // A C counting loop becomes a while with its advance before the brace.
      {"c", "for (int i = 0; i < n; i++) {\n  s = s + i;\n}\n",
       {"i <- 0", "while (i < n) {", "s <- s + i", "i <- i + 1", "}"}},
      {"c", "for (int i = 0; i < n; i++) {\n  if (i == 2) {\n    continue;\n  }\n  s = s + i;\n}\n",
       {"i <- 0", "while (i < n) {", "if (i == 2) {", "i <- i + 1", "next", "}", "s <- s + i", "i <- i + 1", "}"}},
      {"c", "for (;;) {\n  break;\n}\n", {"while (TRUE) {", "break", "}"}},
      {"go", "for {\n  f()\n}\n", {"while (TRUE) {", "f()", "}"}},
      {"r", "repeat {\n  f()\n}\n", {"while (TRUE) {", "f()", "}"}},
      {"go", "for x < 3 {\n  x++\n}\n", {"while (x < 3) {", "x <- x + 1", "}"}},
      // A Go main header writes nothing; its body is top level.
      {"go", "package main\nfunc main() {\n\tfmt.Println(1)\n}\n", {"print(1)"}},
      // Println separates its values by a blank; "i, v" of a range over a slice are an index and its element.
      {"go", "xs := []int{4}\nfor i, v := range xs {\n\tfmt.Println(i, v)\n}\n",
       {"xs <- c(4)", "`__matrix_range_15_next` <- 0", "`__matrix_range_15_end` <- length(xs) - 1", "while (`__matrix_range_15_next` <= `__matrix_range_15_end`) {", "i <- `__matrix_range_15_next`", "v <- xs[i + 1]", "print(paste0(i, \" \", v))", "`__matrix_range_15_next` <- `__matrix_range_15_next` + 1", "}"}},
      // Python: pass writes nothing; else and elif close the if and keep the function open.
      {"python", "def f(x):\n    if x:\n        pass\n    elif y:\n        g()\n    else:\n        h()\n    return x\n",
       {"f <- function(x) {", "if (x) {", "} else if (y) {", "g()", "} else {", "h()", "}", "return(x)", "}"}},
      {"python", "def f(a, b=2):\n    return a\n", {"f <- function(a, b = 2) {", "return(a)", "}"}},
      // A lone closing brace before else.
      {"java", "if (x) {\n  a = 1;\n}\nelse {\n  a = 2;\n}\n", {"if (x) {", "a <- 1", "} else {", "a <- 2", "}"}},
      // "end" closes one block in every language.
      {"julia", "while x\n  y = 1\nEND\nz = 2\n", {"while (x) {", "y <- 1", "}", "z <- 2"}},
      {"r", "while (x)\ny <- 1\nend\nz <- 2\n", {"while (x) {", "y <- 1", "}", "z <- 2"}},
      {"nim", "proc f(a: int): int =\n  return a\necho f(1)\n", {"f <- function(a) {", "return(a)", "}", "print(f(1))"}},
      // Leftover increments and compound updates of a name become assignments.
      {"c", "i++;\ni--;\n--j;\nk += 2;\nm *= k + 1;\n",
       {"i <- i + 1", "i <- i - 1", "j <- j - 1", "k <- k + 2", "m <- m * (k + 1)"}},
      {"python", "total += x // 2\n", {"total <- total + (x %/% 2)"}},
      {"go", "n -= a - b\n", {"n <- n - (a - b)"}},
      // Updates whose operator the tokenizer splits from its "=" are no plain assignments.
      {"python", "x %= 3\ny //= a + 1\nz **= 2\nw = a % b\n",
       {"x <- x %% 3", "y <- y %/% (a + 1)", "z <- z ** 2", "w <- a %% b"}},
      // A loop's else runs when no break left the loop; R has no loop else.
      {"python", "for x in xs:\n    if x:\n        break\nelse:\n    g()\n",
       {"`__matrix_range_0_broke` <- FALSE; for (x in xs) {", "if (x) {", "`__matrix_range_0_broke` <- TRUE; break",
        "}", "}", "if (!`__matrix_range_0_broke`) {", "g()", "}"}},
      {"python", "while a:\n    for y in ys:\n        break\n    b()\nelse:\n    c()\n",
       {"`__matrix_range_0_broke` <- FALSE; while (a) {", "for (y in ys) {", "break", "}", "b()", "}",
        "if (!`__matrix_range_0_broke`) {", "c()", "}"}},
      {"python", "for i in range(2):\n    break\nelse:\n    pass\n",
       {"`__matrix_range_0_broke` <- FALSE; `__matrix_range_0_next` <- 0", "`__matrix_range_0_end` <- 1", "while (`__matrix_range_0_next` <= `__matrix_range_0_end`) {", "i <- `__matrix_range_0_next`", "`__matrix_range_0_broke` <- TRUE; break", "`__matrix_range_0_next` <- `__matrix_range_0_next` + 1", "}", "if (!`__matrix_range_0_broke`) {", "}"}},
      {"zig", "while (a) {\n  break;\n} else {\n  c();\n}\n",
       {"`__matrix_range_0_broke` <- FALSE; while (a) {", "`__matrix_range_0_broke` <- TRUE; break", "}",
        "if (!`__matrix_range_0_broke`) {", "c()", "}"}},
      // A lone "_" loop variable is quoted, as R names cannot be "_".
      {"python", "for _ in xs:\n    pass\n", {"for (`_` in xs) {", "}"}},
      {"go", "xs := []int{4}\nfor _ = range xs {\n}\n",
       {"xs <- c(4)", "`__matrix_range_15_next` <- 0", "`__matrix_range_15_end` <- length(xs) - 1", "while (`__matrix_range_15_next` <= `__matrix_range_15_end`) {", "`_` <- `__matrix_range_15_next`", "`__matrix_range_15_next` <- `__matrix_range_15_next` + 1", "}"}},
      // Several variables of a counting loop's init clause: one assignment
      // each.
      {"c", "for (i = 0, j = n; i < j; i++, j--) {\n}\n",
       {"i <- 0", "j <- n", "while (i < j) {", "i <- i + 1; j <- j - 1", "}"}},
      // Other statements with ++ or -- are dropped.
      {"c", "f(i++);\nx = 1;\n", {"x <- 1"}},
      {"c", "{ }\n;\n", {""}},
      {"r", "x <- c(1, 2)\nprint(x[1])\n", {"x <- c(1, 2)", "print(x[1])"}},
      {"python", "a[0] = 5\n", {"a[1] <- 5"}},
      {"rust", "return;\n", {"return()"}},
      {"swift", "for i in 0..<n {\n}\n",
       {"`__matrix_range_0_next` <- 0", "`__matrix_range_0_end` <- (n) - 1",
        "while (`__matrix_range_0_next` <= `__matrix_range_0_end`) {", "i <- `__matrix_range_0_next`",
        "`__matrix_range_0_next` <- `__matrix_range_0_next` + 1", "}"}},
      {"csharp", "foreach (var v in vs) {\n  Console.WriteLine(v);\n}\n", {"for (v in vs) {", "print(v)", "}"}},
      {"zig", "for (items) |x| {\n  f(x);\n}\n", {"for (x in items) {", "f(x)", "}"}},
      {"java", "public class Main {\n  public static void main(String[] args) {\n    int x = 1;\n  }\n}\n",
       {"x <- 1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RLines(c.language, c.code), c.r) << c.language << ":\n" << c.code;
}

// R prints a visible value left at the top level: the statement is the
// print of that value. Invisible ones (assignments, invisible(), cat, loops,
// a call of a function whose every end is invisible) print nothing, values
// inside functions and loops are never printed, and a value whose
// visibility is not known is refused by name.
TEST(Canonicalize, TopLevelRValues) {
  struct Case {
    std::string code;
    Lines r;
  };
  const Case printed[] = {
      {"x <- 5\nx\n", {"x <- 5", "print(x)"}},
      {"7\nx + 1.5\n\"a\"\nTRUE\n", {"print(7)", "print(x + 1.5)", "print(\"a\")", "print(TRUE)"}},
      {"c(1, 2)\n-x\n(x)\n", {"print(c(1, 2))", "print(-x)", "print(x)"}},
      {"invisible(x)\ncat(\"a\\n\")\nlibrary(stats)\n",
       {"invisible(x)", "cat(\"a\\n\")", "library(stats)"}},
      // A function returning its value visibly, on every path.
      {"f <- function(x) {\n  if (x > 0) {\n    return(x)\n  }\n  x * 2\n}\nf(3)\n",
       {"f <- function(x) {", "if (x > 0) {", "return(x)", "}", "return(x * 2)", "}", "print(f(3))"}},
      // Functions whose every end is invisible: an assignment, cat, print,
      // an if whose branches print, invisible(). A function ending with cat
      // or writeLines writes and returns nothing: the call stays a statement.
      {"f <- function(x) {\n  y <- x\n}\ng <- function() {\n  cat(\"a\")\n}\nf(1)\ng()\n",
       {"f <- function(x) {", "y <- x", "}", "g <- function() {", "cat(\"a\")", "}", "f(1)", "g()"}},
      {"g <- function(x) {\n  if (x) {\n    cat(\"yes\", x, \"\\n\");\n  } else {\n    writeLines(\"no\")\n  }\n}\ng(1)\n",
       {"g <- function(x) {", "if (x) {", "cat(\"yes\", x, \"\\n\")", "} else {", "writeLines(\"no\")", "}", "}", "g(1)"}},
      // A cat inside the value is no write of the function's own.
      {"g <- function(x) {\n  paste(cat(x), x)\n}\n", {"g <- function(x) {", "return(paste(cat(x), x))", "}"}},
      {"f <- function(x) {\n  if (x) {\n    print(1)\n  } else {\n    return(invisible(2))\n  }\n}\nf(TRUE)\n",
       {"f <- function(x) {", "if (x) {", "print(1)", "} else {", "return(invisible(2))", "}", "}", "f(TRUE)"}},
      // Values inside a function or a loop are not printed.
      {"f <- function(x) {\n  x\n  x + 1\n}\nwhile (x) {\n  x\n}\n",
       {"f <- function(x) {", "x", "return(x + 1)", "}", "while (x) {", "x", "}"}},
  };
  for (const auto& c : printed) EXPECT_EQ(RLines("r", c.code), c.r) << c.code;
  const std::pair<std::string, std::string> refused[] = {
      // Visible on one path, invisible on the other.
      {"f <- function(x) {\n  if (x) {\n    return(1)\n  }\n  y <- 2\n}\nf(TRUE)\n",
       "top-level value of f(...) whose visibility is not known"},
      {"f <- function(x) {\n  if (x) {\n    1\n  }\n}\nf(TRUE)\n",
       "top-level value of f(...) whose visibility is not known"},
      {"mystery(2)\n", "top-level value of mystery(...) whose visibility is not known"},
      {"f <- function() {\n  return(1)\n}\nf\n", "the function f left at the top level"},
      {"NULL\n", "a NULL value left at the top level"},
      {"if (x) {\n  x\n}\n", "a value left in a block at the top level"},
  };
  for (const auto& [code, why] : refused) EXPECT_NE(CanonError("r", code).find(why), std::string::npos) << code;
  // Another language's bare value is no print.
  EXPECT_EQ(RLines("python", "x = 1\nx\n"), (Lines{"x <- 1", "x"}));
}

// Integer constants in base 8 or 2 and digits parted by "_" are decimal in
// the canonical text (R writes neither); base 16 stays, as R reads it, and a
// leading zero means base 8 only where the source language says so.
TEST(Canonicalize, NumberConstantsAsRReadsThem) {
  struct Case {
    std::string language;
    std::string code;
    Lines r;
  };
  const Case cases[] = {
      {"python", "z = 5\nprint(z + 0o17)\n", {"z <- 5", "print(z + 15)"}},
      {"python", "print(0O17 + 0b101 + 0B11)\n", {"print(15 + 5 + 3)"}},
      {"python", "x = 1_000 + 1_000.5 + 0x1F + 0xFF_FF + 0o1_7\n", {"x <- 1000 + 1000.5 + 0x1F + 0xFFFF + 15"}},
      // Not a base-8 constant: kept as written, for the target to refuse.
      {"python", "print(0o18)\n", {"print(0o18)"}},
      {"c", "int x = 017 + 0x1F + 0b101 + 0 + 0.5;\n", {"x <- 15 + 0x1F + 5 + 0 + 0.5"}},
      {"cpp", "int x = 017;\n", {"x <- 15"}},
      {"java", "int x = 017 + 1_000 + 0b101;\n", {"x <- 15 + 1000 + 5"}},
      {"go", "x := 0o17 + 017 + 1_000\n", {"x <- 15 + 15 + 1000"}},
      {"rust", "let x = 0o17 + 1_000 + 0b101;\n", {"x <- 15 + 1000 + 5"}},
      {"julia", "x = 0o17 + 1_000\n", {"x <- 15 + 1000"}},
      {"swift", "let x = 0o17 + 0b11\n", {"x <- 15 + 3"}},
      {"nim", "let x = 0o17 + 1_000\n", {"x <- 15 + 1000"}},
      {"zig", "const x = 0o17 + 0b11;\n", {"x <- 15 + 3"}},
      {"kotlin", "val x = 0b101 + 1_000\n", {"x <- 5 + 1000"}},
      // 017 is seventeen in R and C#.
      {"r", "x <- 017 + 0x1F\n", {"x <- 017 + 0x1F"}},
      {"csharp", "var x = 0b101 + 1_000 + 017;\n", {"x <- 5 + 1000 + 017"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RLines(c.language, c.code), c.r) << c.language << ":\n" << c.code;
}

// Rust's casts are the canonical text's conversions: a cast to the kind the
// operand already has changes nothing, another is as.numeric or as.integer
// of the whole operand (`as` binds tighter than every binary operator and
// looser than a sign). A text's copy is the text. A cast that wraps or
// rounds, an unsigned cast outside an index and a vector's copy are refused
// by name.
TEST(Canonicalize, RustCastsAndCopies) {
  struct Case {
    std::string code;
    Lines r;
  };
  const std::string head = "let mut n: i64 = 7;\nlet mut f: f64 = 0.5;\nlet mut xs: Vec<i64> = vec![1, 2];\n"
                           "let mut s: String = String::from(\"ab\");\n";
  const Lines declared = {"n <- 7", "f <- 0.5", "xs <- c(1, 2)", "s <- \"ab\""};
  const Case cases[] = {
      {"n = n - (xs.len() as i64);\n", {"n <- n - ((length(xs)))"}},
      {"n = xs[(n - 6) as usize];\n", {"n <- xs[(((n - 6))) + 1]"}},
      {"f = (n as f64) / 2.0;\n", {"f <- (as.numeric(n)) / 2.0"}},
      {"f = -n as f64 * f;\n", {"f <- as.numeric(-n) * f"}},
      {"f = 2.0 * g(n) as f64;\n", {"f <- 2.0 * as.numeric(g(n))"}},
      {"n = f as i64 + 1;\n", {"n <- as.integer(f) + 1"}},
      {"f = f as f64;\n", {"f <- f"}},
      {"s = s.clone();\n", {"s <- s"}},
  };
  for (const auto& c : cases) {
    Lines want = declared;
    want.insert(want.end(), c.r.begin(), c.r.end());
    EXPECT_EQ(RLines("rust", head + c.code), want) << c.code;
  }
  const std::pair<std::string, std::string> refused[] = {
      {"n = n as i32;\n", "the cast \"as i32\" has no counterpart in the canonical text"},
      {"f = f as f32;\n", "the cast \"as f32\" has no counterpart in the canonical text"},
      {"n = (n - 8) as usize;\n", "the cast \"as usize\" outside an index has no counterpart in the canonical text"},
      {"n = xs[n as usize + 1];\n",
       "the cast \"as usize\" outside an index has no counterpart in the canonical text"},
      {"let ys: Vec<i64> = xs.clone();\n",
       "the copy \"xs.clone()\" of a value other than a text has no counterpart in the canonical text"},
  };
  for (const auto& [code, why] : refused) {
    EXPECT_NE(CanonError("rust", head + code).find(why), std::string::npos) << code << CanonError("rust", head + code);
  }
}

// A type suffix names a constant's type, not its value: the canonical text
// has the number alone, a float suffix on whole digits keeping it a float.
// F is a digit of base 16, and languages without suffixes keep the text.
TEST(Canonicalize, NumberTypeSuffixesDropped) {
  struct Case {
    std::string language;
    std::string code;
    Lines r;
  };
  const Case cases[] = {
      {"java", "double x = 0.1f + 2.5F + 1.0d + 3D + 10L + 7l;\n", {"x <- 0.1 + 2.5 + 1.0 + 3.0 + 10 + 7"}},
      {"java", "double x = 1e3f + 2.f + 0x1F + 0x1FL + 017L + 0b101L;\n", {"x <- 1e3 + 2.0 + 0x1F + 0x1F + 15 + 5"}},
      {"c", "double x = 0.5f + 10UL + 3u + 2LL + 1.5L;\n", {"x <- 0.5 + 10 + 3 + 2 + 1.5"}},
      {"cpp", "auto x = 1000.5f + 4ull;\n", {"x <- 1000.5 + 4"}},
      {"kotlin", "val x = 2.5f + 10L + 1_000L + 3u\n", {"x <- 2.5 + 10 + 1000 + 3"}},
      {"csharp", "var x = 2.5F + 1.0d + 10UL + 5f;\n", {"x <- 2.5 + 1.0 + 10 + 5.0"}},
  };
  for (const auto& c : cases) EXPECT_EQ(RLines(c.language, c.code), c.r) << c.language << ":\n" << c.code;
}

// An else-if keeps its condition in every language, with the brace of the
// branch it continues on the same R line.
TEST(Canonicalize, ElseIfKeepsItsCondition) {
  const Lines expected = {"if (a) {", "f()", "} else if (b > 1) {", "g()", "} else {", "h()", "}"};
  const std::pair<std::string, std::string> cases[] = {
      {"c", "if (a) {\n  f();\n} else if (b > 1) {\n  g();\n} else {\n  h();\n}\n"},
      {"go", "if a {\n  f()\n} else if b > 1 {\n  g()\n} else {\n  h()\n}\n"},
      {"kotlin", "if (a) {\n  f()\n}\nelse if (b > 1) {\n  g()\n}\nelse {\n  h()\n}\n"},
      {"python", "if a:\n  f()\nelif b > 1:\n  g()\nelse:\n  h()\n"},
      {"nim", "if a:\n  f()\nelif b > 1:\n  g()\nelse:\n  h()\n"},
      {"julia", "if a\n  f()\nelseif b > 1\n  g()\nelse\n  h()\nend\n"},
  };
  for (const auto& [language, code] : cases) {
    EXPECT_EQ(RLines(language, code), expected) << language;
    CanonicalProgram p = Canon(language, code);
    // The else-if node continues the if node, the else node the else-if node.
    int ifNode = -1;
    int elseIfNode = -1;
    for (std::size_t i = 0; i < p.Nodes.size(); ++i) {
      if (p.Nodes[i].Text == "if (a) {") ifNode = static_cast<int>(i);
      if (p.Nodes[i].Branch == "else-if") elseIfNode = static_cast<int>(i);
    }
    ASSERT_GE(ifNode, 0) << language;
    ASSERT_GE(elseIfNode, 0) << language;
    EXPECT_EQ(p.Nodes[static_cast<std::size_t>(elseIfNode)].Parent, ifNode) << language;
    EXPECT_EQ(p.Nodes[static_cast<std::size_t>(ifNode)].Close, 1) << language;
    bool sawElse = false;
    for (const auto& n : p.Nodes) {
      if (n.Branch == "else") {
        sawElse = true;
        EXPECT_EQ(n.Parent, elseIfNode) << language;
      }
    }
    EXPECT_TRUE(sawElse) << language;
    // Its semantic events hold the condition b > 1 under an "if" holder.
    const CanonicalSemanticEvent* holder = nullptr;
    for (const auto& e : p.SemanticEvents) {
      if (e.Action == "else" && e.StructureKind == "if" && !e.Roles.empty()) holder = &e;
    }
    ASSERT_NE(holder, nullptr) << language;
    EXPECT_EQ(holder->Fields.at("branch_kind"), "else-if");
    const auto& condition = p.SemanticEvents[static_cast<std::size_t>(holder->Roles[0].ChildNodeID)];
    EXPECT_EQ(condition.StructureKind, "binary") << language;
    EXPECT_EQ(condition.Text, ">") << language;
    const auto& b = p.SemanticEvents[static_cast<std::size_t>(condition.Roles[0].ChildNodeID)];
    EXPECT_EQ(b.Text, "b") << language;
    // Offsets count from the program start: b is the first name of the condition.
    EXPECT_EQ(code.substr(static_cast<std::size_t>(b.SourceOffset), 5), "b > 1") << language;
  }
}

// The R text of a loop with an else block behaves as the Python loop does:
// the else block runs only when no break left the loop.
TEST(Canonicalize, LoopElseRunsInR) {
  if (std::system("command -v Rscript >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "Rscript is not installed; the R text of loop else blocks is not run";
  }
  const std::string code =
      "for x in [1, 2, 3]:\n"
      "    if x == 2:\n"
      "        break\n"
      "else:\n"
      "    print(\"no two\")\n"
      "for x in [1, 3]:\n"
      "    if x == 2:\n"
      "        break\n"
      "else:\n"
      "    print(\"none\")\n"
      "n = 0\n"
      "while n < 2:\n"
      "    n += 1\n"
      "else:\n"
      "    print(n)\n";
  CanonicalProgram p = Canon("python", code);
  // The process id keeps runs of this suite in several checkouts apart.
  const std::string stem = ::testing::TempDir() + "canon_loop_else_" + std::to_string(::getpid());
  const std::string script = stem + ".R";
  const std::string out = stem + ".out";
  std::ofstream(script, std::ios::binary) << p.R;
  ASSERT_EQ(std::system((std::string(testutil::kRscript) + " " + script + " >" + out + " 2>&1").c_str()), 0) << p.R;
  std::ifstream in(out);
  std::stringstream printed;
  printed << in.rdbuf();
  EXPECT_EQ(printed.str(), "[1] \"none\"\n[1] 2\n") << p.R;
  std::remove(script.c_str());
  std::remove(out.c_str());
}

TEST(Canonicalize, NodesFramesAndLineEvents) {
  CanonicalProgram p = Canon("c", "for (int i = 0; i < n; i++) {\n  s = s + i;\n}\nx = 1;\n");
  ASSERT_EQ(p.Nodes.size(), 4u);
  EXPECT_EQ(canonicalActionName(p.Nodes[0].Action), "assign");
  EXPECT_EQ(canonicalActionName(p.Nodes[1].Action), "while");
  EXPECT_EQ(p.Nodes[1].Close, 1);
  EXPECT_EQ(p.Nodes[1].Post, "i <- i + 1");
  EXPECT_EQ(p.Nodes[2].Parent, 1);
  EXPECT_EQ(p.Nodes[2].Source, 32);
  EXPECT_EQ(p.Nodes[3].Parent, -1);
  ASSERT_EQ(p.Events.size(), 6u);
  EXPECT_EQ(p.Events[0].Source, 0);
  EXPECT_EQ(p.Events[2].Text, "s <- s + i");
  EXPECT_EQ(p.Events[2].Source, 32);
  EXPECT_EQ(p.Events[3].Text, "i <- i + 1");
  EXPECT_EQ(p.Events[3].Source, 0);  // written when the block closed
  EXPECT_EQ(p.Events[4].Text, "}");
  EXPECT_EQ(p.Events[4].Source, 0);
  EXPECT_EQ(p.Events[5].Source, 45);

  ASSERT_EQ(p.Actions.Rows, 4);
  EXPECT_EQ(p.Actions.At(1, ActionWhile), 1);
  EXPECT_EQ(p.Actions.At(1, ActionAssign), 0);
  ASSERT_EQ(p.Graph->Nodes.size(), 5u);
  EXPECT_EQ(p.Graph->Nodes[2].Text, "while (i < n) {");
  EXPECT_EQ(p.Graph->Nodes[2].Vector, ActionSemantic(Basis(18, ActionWhile)).value());
  EXPECT_EQ(p.Graph->RelationCounts(), (Vector{4, 3, 0, 0, 0}));
  EXPECT_EQ(p.Graph->Edges[Control].At(2, 3), 1);

  // A bounded range's loop closes with one brace, after its advance.
  CanonicalProgram r = Canon("rust", "for i in 0..3 {\n}\n");
  ASSERT_EQ(r.Nodes.size(), 4u);
  EXPECT_EQ(r.Nodes[2].Close, 1);
  EXPECT_EQ(r.Nodes[2].Post, "`__matrix_range_0_next` <- `__matrix_range_0_next` + 1");
  EXPECT_EQ(r.Nodes[3].Close, 0);
}

TEST(Canonicalize, RolesMatrix) {
  CanonicalProgram p = Canon("python", "import os  # note\nx = 1\n");
  ASSERT_EQ(p.Lexemes.size(), 8u);  // import os # newline x = 1 newline
  ASSERT_EQ(p.Roles.Rows, 8);
  EXPECT_EQ(p.Roles.At(0, 1), 1);  // import
  EXPECT_EQ(p.Roles.At(1, 0), 1);  // os
  EXPECT_EQ(p.Roles.At(2, 2), 1);  // comment
  for (int64_t r = 0; r < p.Roles.Rows; ++r) {
    EXPECT_EQ(p.Roles.At(r, 0) + p.Roles.At(r, 1) + p.Roles.At(r, 2), 1) << r;
  }
}

TEST(Canonicalize, SixSemanticEventsForAnAssignmentAndAPrint) {
  CanonicalProgram p = Canon("python", "x = 1\nprint(x)");
  ASSERT_EQ(p.SemanticEvents.size(), 6u);
  const auto& e = p.SemanticEvents;
  struct Want {
    std::string action;
    std::string kind;
    std::string text;
    int64_t offset;
  };
  const Want want[] = {{"assign", "identifier", "x", 0}, {"assign", "literal", "1", 4},
                       {"assign", "assign", "=", 0},     {"print", "identifier", "print", 6},
                       {"print", "identifier", "x", 12}, {"print", "call", "", 11}};
  for (std::size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(e[i].ID, static_cast<int64_t>(i));
    EXPECT_EQ(e[i].Action, want[i].action) << i;
    EXPECT_EQ(e[i].StructureKind, want[i].kind) << i;
    EXPECT_EQ(e[i].Text, want[i].text) << i;
    EXPECT_EQ(e[i].SourceOffset, want[i].offset) << i;
    EXPECT_EQ(e[i].ParentID, -1) << i;
  }
  EXPECT_EQ(e[2].Roles, (std::vector<CanonicalRoleFact>{{2, 0, 0, "target"}, {2, 1, 0, "value"}}));
  EXPECT_EQ(e[5].Roles, (std::vector<CanonicalRoleFact>{{5, 3, 0, "callee"}, {5, 4, 0, "argument"}}));
  EXPECT_EQ(e[0].Semantic, ActionSemantic(Basis(18, ActionAssign)).value());
  EXPECT_EQ(e[4].Semantic, ActionSemantic(Basis(18, ActionPrint)).value());
}

TEST(Canonicalize, SemanticPassShiftsAndLinks) {
  // The while statement starts at offset 120 of the program.
  const std::string code = std::string(119, ' ') + "\nwhile x < 10:\n    x = x + 1\n";
  CanonicalProgram p = Canon("python", code);
  const auto& e = p.SemanticEvents;
  ASSERT_EQ(e.size(), 9u);
  EXPECT_EQ(e[3].StructureKind, "while");
  EXPECT_EQ(e[3].SourceOffset, 120);
  EXPECT_EQ(e[3].FactFamily, "ITERATION");
  EXPECT_EQ(e[3].Fields.at("normalized_text"), "while (x < 10) {");
  EXPECT_EQ(e[0].SourceOffset, 126);  // x
  EXPECT_EQ(e[1].SourceOffset, 130);  // 10
  // The body's statement event hangs under the loop's representative.
  EXPECT_EQ(e[8].StructureKind, "assign");
  EXPECT_EQ(e[8].ParentID, 3);
  EXPECT_EQ(e[4].ParentID, -1);
  EXPECT_EQ(e[4].SourceOffset, 138);

  // A statement with nothing for the analyser to read (a return without a
  // value) keeps its bare event, with the node's own structure kind, family
  // and fields. (One the analyser cannot read fails the run: see Errors.)
  CanonicalProgram bare = Canon("python", "def f(x):\n    return\n");
  ASSERT_EQ(bare.SemanticEvents.size(), 3u);
  const auto& ret = bare.SemanticEvents[2];
  EXPECT_EQ(ret.StructureKind, "return");
  EXPECT_EQ(ret.Fields.at("normalized_text"), ret.Text);
  EXPECT_EQ(ret.ParentID, 1);  // the closure stands for the function node
  EXPECT_EQ(bare.SemanticEvents[1].StructureKind, "closure");

  // A bounded range: helpers hold the next and the last value, the loop
  // runs while the next has not passed the last, binds the name to it first
  // and advances it last, in its body, as the R text does.
  CanonicalProgram range = Canon("python", "for i in range(3):\n    pass\n");
  const auto& r = range.SemanticEvents;
  ASSERT_EQ(r.size(), 18u);
  EXPECT_EQ(r[2].StructureKind, "assign");
  EXPECT_EQ(r[2].Roles, (std::vector<CanonicalRoleFact>{{2, 0, 0, "target"}, {2, 1, 0, "value"}}));
  EXPECT_EQ(r[0].Text, "__matrix_range_0_next");
  EXPECT_EQ(r[1].Text, "0");
  EXPECT_EQ(r[3].Text, "__matrix_range_0_end");
  EXPECT_EQ(r[4].Text, "2");
  EXPECT_EQ(r[9].StructureKind, "while");
  EXPECT_EQ(r[9].Roles, (std::vector<CanonicalRoleFact>{{9, 8, 0, "condition"}}));
  EXPECT_EQ(r[8].Text, "<=");
  EXPECT_EQ(r[12].StructureKind, "assign");
  EXPECT_EQ(r[12].ParentID, 9);
  EXPECT_EQ(r[10].Text, "i");
  EXPECT_EQ(r[11].Text, "__matrix_range_0_next");
  EXPECT_EQ(r[17].StructureKind, "assign");
  EXPECT_EQ(r[17].ParentID, 9);
  EXPECT_EQ(r[16].Fields.at("operator"), "+");

  // The while of a counting loop holds the condition clause; the advance
  // (i <- i + 1 in the R text) comes last, an assignment in the loop's body.
  CanonicalProgram counting = Canon("c", "for (int i = 0; i < n; i++) {\n}\n");
  const auto& c = counting.SemanticEvents;
  ASSERT_EQ(c.size(), 12u);
  EXPECT_EQ(c[11].StructureKind, "assign");
  EXPECT_EQ(c[11].ParentID, 6);
  ASSERT_EQ(c[11].Roles.size(), 2u);
  EXPECT_EQ(c[11].Roles[0].Role, "target");
  EXPECT_EQ(c[7].Text, "i");
  EXPECT_EQ(c[2].StructureKind, "assign");
  EXPECT_EQ(c[0].Text, "i");
  EXPECT_EQ(c[0].SourceOffset, 9);
  EXPECT_EQ(c[6].StructureKind, "while");
  EXPECT_EQ(c[5].Text, "<");
  EXPECT_EQ(c[3].SourceOffset, 16);
}

TEST(Canonicalize, Errors) {
  struct Case {
    std::string language;
    std::string code;
    std::string error;
  };
  const Case cases[] = {
      {"cobol", "x = 1", "unknown matrix language \"cobol\""},
      {"python", "f(", "unclosed delimiter \"(\" at 1"},
      {"c", "x = \"abc", "unterminated string at 4"},
      {"python", "=", "expected expression at source line 1: \"=\""},
      {"c", "x = 1;\n  == ;\n", "expected expression at source line 2: \"==\""},
      // A NUL byte is named with the line it is on.
      {"c", std::string("x = 1;\ny = 2;\n", 14) + std::string(1, '\0') + "\nz = 3;\n",
       "expected expression at source line 3: \"\\x00\""},
      {"go", "for i, v := range {\n}\n", "go range matrix: MISSING_STRUCTURED_PARSER_DATA"},
      {"python", "for a, *b, *c in xs:\n  pass\n",
       "python range matrix: range binding \"a, *b, *c\" in header \"a, *b, *c in xs\" is not a supported binding "
       "pattern"},
      {"c", "for (i = 0; i < n; i * 2) {\n}\n",
       "c range matrix: counting-loop step \"i * 2\" requires explicit lowering"},
      // A statement the events cannot hold is left untranslated, not kept
      // as a bare event.
      {"python", "class A:\n    pass\n",
       "statement at line 1 left untranslated: \"class A:\": \"A :\" follows the complete expression and belongs to "
       "none of it"},
      {"python", "def f(x):\n    g(**x)\n",
       "statement at line 2 left untranslated: \"g(**x)\": expected expression near \"**\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CanonError(c.language, c.code), c.error) << c.code;
  const Case planErrors[] = {
      {"c", "for (i < 3; i < n; i++) {\n}\n", "c range matrix: counting-loop initialization is not supported"},
      {"cpp", "for (auto x : ) {\n}\n", "cpp range matrix: iterable range \"\" requires an iterable representation"},
      {"rust", "for i in ..n {\n}\n", "rust range matrix: range endpoint is missing"},
      {"python", "for x in range(1, 2, 3, 4):\n  pass\n",
       "python range matrix: range step requires explicit signed-step semantics"},
  };
  for (const auto& c : planErrors) EXPECT_EQ(CanonError(c.language, c.code), c.error) << c.code;
  // The plan's error stays reachable as the cause.
  auto failed = Canonicalize("python", "for x in range(1, 2, 3, 4):\n  pass\n");
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error().Cause().Text(), "range step requires explicit signed-step semantics");
}

// A static initialiser block runs once, when its class is first used: it is
// refused by name, whatever it holds (its first call once became the name of
// a function holding the rest of the program, never called).
TEST(Canonicalize, StaticInitialiserBlocksAreRefused) {
  const std::string main = "    public static void main(String[] args) {\n        System.out.println(1);\n    }\n}\n";
  const std::string blocks[] = {
      "    static { try { Runtime.getRuntime().exec(\"true\"); } catch (Exception e) {} }\n",
      "    static {\n        try {\n            Runtime.getRuntime().exec(\"true\");\n        } catch (Exception e) {}\n    }\n",
      "    static {\n        System.gc();\n    }\n",
      "    static{ x = 1; }\n",
  };
  for (const std::string& block : blocks) {
    const std::string error = CanonError("java", "public class Main {\n    static int x;\n" + block + main);
    EXPECT_EQ(error.rfind("statement at line 3 left untranslated: \"static", 0), 0u) << error;
    EXPECT_TRUE(error.ends_with(": a static initialiser block has no counterpart in the canonical text")) << error;
  }
}

// A static field no statement assigns holds its first value for good: a
// name of the program's top level, which the methods read. One that a
// method assigns, or holding an array or a collection, is a variable of
// the whole program: refused by name, never read as a function header.
TEST(Canonicalize, StaticFieldsNeverAssignedAreTopLevelNames) {
  struct Case {
    std::string field;
    std::string statement;  // a statement of a method of the program
    std::string want;       // a line of the R text, or the refusal's end
  };
  const Case cases[] = {
      {"static final int N = 10;", "System.out.println(N);", "N <- 10"},
      {"private static double rate = 0.5;", "System.out.println(rate * 2);", "rate <- 0.5"},
      {"public static final String TAG = \"run\";", "System.out.println(TAG);", "TAG <- \"run\""},
      {"static int count = 0;", "count = count + 1;", ": a static field that the program assigns has no counterpart"},
      {"static int count = 0;", "count++;", ": a static field that the program assigns has no counterpart"},
      {"static int count = 0;", "++count;", ": a static field that the program assigns has no counterpart"},
      {"static double rate = 0.5;", "rate *= 2;", ": a static field that the program assigns has no counterpart"},
      {"static int[] slots = {1, 2, 3};", "System.out.println(slots[0]);",
       ": a static field holding an array or a collection has no counterpart"},
  };
  for (const Case& c : cases) {
    const std::string code = "public class Main {\n    " + c.field + "\n\n    static void step() {\n        " +
                             c.statement + "\n    }\n\n    public static void main(String[] args) {\n" +
                             "        step();\n    }\n}\n";
    auto program = Canonicalize("java", code);
    if (c.want.front() == ':') {
      ASSERT_FALSE(program.ok()) << code;
      const std::string error = program.error().Text();
      EXPECT_EQ(error.rfind("statement at line 2 left untranslated: \"", 0), 0u) << error;
      EXPECT_TRUE(error.ends_with(c.want + " in the canonical text")) << error;
      continue;
    }
    ASSERT_TRUE(program.ok()) << code << program.error().Text();
    EXPECT_NE(("\n" + program->R).find("\n" + c.want + "\n"), std::string::npos) << program->R;
  }
}

// A C global a function assigns is one variable the functions share, which
// the canonical text's functions (binding a local where they assign) have
// no form of: refused by name (also where the function declares a local of
// that name first: the name is not followed through blocks). One only main
// assigns, or only read, stays a top-level name.
TEST(Canonicalize, CGlobalsAFunctionAssignsAreRefused) {
  struct Case {
    std::string statement;  // a statement of bump's body, or of main's
    bool inMain;
    bool refused;
  };
  const Case cases[] = {
      {"count = count + 1;", false, true},
      {"count++;", false, true},
      {"--count;", false, true},
      {"count += 2;", false, true},
      {"printf(\"%d\\n\", count);", false, false},
      {"int count = 2; count = count + 1;", false, true},
      {"count = 5;", true, false},
  };
  for (const Case& c : cases) {
    const std::string code = std::string("#include <stdio.h>\nint count = 0;\nvoid bump(void) {\n    ") +
                             (c.inMain ? "" : c.statement) + "\n}\nint main(void) {\n    " +
                             (c.inMain ? c.statement : "") + "\n    bump();\n    printf(\"%d\\n\", count);\n}\n";
    auto program = Canonicalize("c", code);
    if (c.refused) {
      ASSERT_FALSE(program.ok()) << code;
      EXPECT_EQ(program.error().Text(),
                "statement at line 2 left untranslated: \"int count = 0\": a global variable that a function assigns "
                "has no counterpart in the canonical text")
          << code;
      continue;
    }
    ASSERT_TRUE(program.ok()) << code << program.error().Text();
    EXPECT_NE(("\n" + program->R).find("\ncount <- 0\n"), std::string::npos) << program->R;
  }
  // Go's package variables alike; a local declared by ":=" is no store.
  const Case goCases[] = {
      {"count++", false, true},
      {"count = count + 1", false, true},
      {"count := 2\n    fmt.Println(count)", false, false},
      {"count = 5", true, false},
  };
  for (const Case& c : goCases) {
    const std::string code = std::string("package main\n\nimport \"fmt\"\n\nvar count = 0\n\nfunc bump() {\n    ") +
                             (c.inMain ? "" : c.statement) + "\n}\n\nfunc main() {\n    " +
                             (c.inMain ? c.statement : "") + "\n    bump()\n    fmt.Println(count)\n}\n";
    auto program = Canonicalize("go", code);
    if (c.refused) {
      ASSERT_FALSE(program.ok()) << code;
      EXPECT_EQ(program.error().Text(),
                "statement at line 5 left untranslated: \"var count = 0\": a global variable that a function assigns "
                "has no counterpart in the canonical text")
          << code;
      continue;
    }
    ASSERT_TRUE(program.ok()) << code << program.error().Text();
  }
}

// A block comment never closed would hide the rest of the program, which the
// languages' compilers reject: it is refused with the line it opens on. One
// closed (Julia's and Nim's nest) is an ordinary comment.
TEST(Canonicalize, UnterminatedBlockComments) {
  struct Case {
    std::string language;
    std::string open;   // the unclosed comment's first line
    std::string closed; // a closed comment, nested where the language nests
  };
  const Case cases[] = {
      {"c", "/* never closed", "/* closed */"},
      {"cpp", "/* never closed", "/* closed */"},
      {"rust", "/* never closed", "/* closed */"},
      {"go", "/* never closed", "/* closed */"},
      {"java", "/* never closed", "/* closed */"},
      {"csharp", "/* never closed", "/* closed */"},
      {"kotlin", "/* never closed", "/* closed */"},
      {"swift", "/* never closed", "/* closed */"},
      {"zig", "/* never closed", "/* closed */"},
      {"julia", "#= never closed =# #= inner", "#= outer #= inner =# still outer =#"},
      {"nim", "#[ never closed #[ inner ]#", "#[ outer #[ inner ]# still outer ]#"},
      {"c", "/*/ never closed", "/**/"},
  };
  for (const Case& c : cases) {
    const std::string mark = c.open.substr(0, 2);
    EXPECT_EQ(CanonError(c.language, "x = 1\n" + c.open + "\ny = 2\n"),
              "unterminated block comment \"" + mark + "\" at line 2")
        << c.language << ": " << c.open;
    auto closed = Canonicalize(c.language, "x = 1\n" + c.closed + "\ny = 2\n");
    ASSERT_TRUE(closed.ok()) << c.language << ": " << closed.error().Text();
    EXPECT_EQ(closed->R, "x <- 1\ny <- 2\n") << c.language;
  }
  // Where "#" opens no block comment, "#=" is a line comment.
  auto python = Canonicalize("python", "x = 1\n#= a line comment\ny = 2\n");
  ASSERT_TRUE(python.ok()) << python.error().Text();
  EXPECT_EQ(python->R, "x <- 1\ny <- 2\n");
}

// Nesting deeper than kMaxSourceNesting (brackets, or blocks however the
// language closes them) is refused at once with the line of the first level
// too deep; the bound itself is read.
TEST(Canonicalize, NestingBound) {
  auto parens = [](int depth) {
    return "x = 1;\nint y = " + std::string(static_cast<std::size_t>(depth), '(') + "1" +
           std::string(static_cast<std::size_t>(depth), ')') + ";\n";
  };
  const std::string tooDeepBrackets =
      "program nested too deeply: more than 1000 levels of brackets at line 2";
  for (const char* language : {"c", "java", "python", "r", "go", "julia"}) {
    EXPECT_EQ(CanonError(language, parens(kMaxSourceNesting + 1)), tooDeepBrackets) << language;
    EXPECT_EQ(CanonError(language, parens(100000)), tooDeepBrackets) << language;
    // Brackets inside strings and comments do not count.
    EXPECT_EQ(CheckNesting(language, "s = \"" + std::string(2000, '(') + "\"\n").Text(), "") << language;
  }
  EXPECT_EQ(CheckNesting("c", parens(kMaxSourceNesting)).Text(), "");
  EXPECT_EQ(CheckNesting("c", "{" + std::string(1000, '[') + "\n").Text(),
            "program nested too deeply: more than 1000 levels of brackets at line 1");

  // Blocks: braces count as brackets; blocks closed by "end" (or by
  // indentation, whose program costs the square of its depth in bytes) are
  // counted on the canonicaliser's block stack.
  std::string code;
  for (int i = 0; i <= kMaxSourceNesting; ++i) code += "if true\n";
  code += "x = 1\n";
  for (int i = 0; i <= kMaxSourceNesting; ++i) code += "end\n";
  EXPECT_EQ(CanonError("julia", code), "program nested too deeply: more than 1000 levels of blocks at line 1001");
}

// A chain of operators in one expression nests as deep as it is long: more
// than kMaxSourceNesting operators of one statement at one bracket level are
// refused at once, with the line of the first one too many. A separator
// (",", ";", a block's brace, a line end after an operand) starts a new
// count; a bracket has its own.
TEST(Canonicalize, OperatorChainBound) {
  auto repeat = [](std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  const std::string tooDeep = "program nested too deeply: more than 1000 levels of operators at line ";
  struct Case {
    const char* language;
    std::string code;
    std::string error;  // "" when the program is read
  };
  const Case cases[] = {
      // "=" and 999 "+": the bound itself.
      {"python", "x = 1\ny = 1" + repeat(" + 1", 999) + "\n", ""},
      {"python", "x = 1\ny = 1" + repeat(" + 1", 1000) + "\n", tooDeep + "2"},
      {"python", "x = 1\ny = 1" + repeat(" + 1", 100000) + "\n", tooDeep + "2"},
      {"r", "x <- 1\ny <- 1" + repeat(" * 2", 1000) + "\n", tooDeep + "2"},
      {"c", "int x = 1;\nint y = 1" + repeat(" - 1", 1000) + ";\n", tooDeep + "2"},
      {"go", "x := 1\ny := 1" + repeat(" + 1", 1000) + "\n", tooDeep + "2"},
      {"java", "int y = 1" + repeat(" + 1", 999) + ";\n", ""},
      {"julia", "y = 1" + repeat(" + 1", 1000) + "\n", tooDeep + "1"},
      // A line ending in an operator goes on to the next line.
      {"python", "y = (1 +\n" + repeat("1 +\n", 1000) + "1)\n", tooDeep + "1001"},
      {"r", "y <- 1 +\n" + repeat("1 +\n", 998) + "1\n", ""},
      {"r", "y <- 1 +\n" + repeat("1 +\n", 999) + "1\n", tooDeep + "1000"},
      // A bracket counts its own operators; the outer count goes on after it.
      {"c", "int y = f(1" + repeat(" + 1", 1000) + ");\n", ""},
      {"c", "int y = f(1" + repeat(" + 1", 1001) + ");\n", tooDeep + "1"},
      {"c", "int y = 1" + repeat(" + f(1 + 1)", 998) + ";\n", ""},
      {"c", "int y = 1" + repeat(" + f(1 + 1)", 1000) + ";\n", tooDeep + "1"},
      // Separators: statements, elements, arguments, blocks and lines.
      {"c", "int main(void) { int x = 0; " + repeat("x = x + 1; ", 1200) + "return x; }\n", ""},
      {"c", "int main(void) { int x = 0; " + repeat("if (x) { x = x + 1; } ", 1200) + "return x; }\n", ""},
      {"python", "x = 0\n" + repeat("x = x + 1\n", 1200), ""},
      {"python", "v = [" + repeat("-1, ", 1500) + "-1]\n", ""},
      {"r", "v <- c(" + repeat("-1, ", 1500) + "-1)\n", ""},
      // Operators in strings and comments do not count.
      {"python", "s = \"" + repeat(" + 1", 2000) + "\"\n# " + repeat("+ ", 2000) + "\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CheckNesting(c.language, c.code).Text(), c.error) << c.language << ": " << c.code.substr(0, 40);
  }
  // The canonicaliser refuses such a program before reading it.
  EXPECT_EQ(CanonError("python", "x = 1\ny = 1" + repeat(" + 1", 10000) + "\nprint(y)\n"), tooDeep + "2");
}

}  // namespace
}  // namespace qm::matrixir

namespace qm::matrixir {
namespace {

// Programs stitched together from fragments of all languages: whatever the
// text, the canonicaliser answers with a program or an error, never a fault,
// and a program always satisfies its own invariants.
TEST(Canonicalize, ArbitraryTextNeverFaults) {
  const char* fragments[] = {
      "if", "else", "elif", "elseif", "end", "while", "for", "foreach", "repeat", "in", "range", "(", ")",
      "[", "]", "{", "}", ":", ";", ",", "=", ":=", "<-", "->", "=>", "+=", "++", "--", "..", "..<", "...",
      "|x|", "x", "y", "_", "0", "12", "\"s\"", "'c'", "def", "fn", "func", "function", "return", "print",
      "continue", "lambda", "?", "%", "//", "#", "/*", "*/", "\n", "\n    ", "\n\t", " ", "main", "class",
      "import", "@as(", "vec![", "listOf(", "pass", "$", "::", "*", "&", "!", "not", "and"};
  const std::size_t count = sizeof(fragments) / sizeof(fragments[0]);
  uint64_t state = 0x9e3779b97f4a7c15ull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  int programs = 0;
  for (std::string_view language : Languages) {
    // Eighty texts a language: a text with an unclosed "/*" is refused
    // before the canonicaliser reads it, and more than a hundred programs
    // are still to be checked.
    for (int n = 0; n < 80; ++n) {
      std::string code;
      const int length = static_cast<int>(next() % 40);
      for (int i = 0; i < length; ++i) {
        code += fragments[next() % count];
        code += ' ';
      }
      Result<CanonicalProgram> program = Error::New("not run");
      ASSERT_NO_THROW(program = Canonicalize(language, code)) << language << ": " << code;
      if (!program.ok()) continue;
      ++programs;
      const auto& events = program.value().SemanticEvents;
      for (std::size_t i = 0; i < events.size(); ++i) {
        ASSERT_EQ(events[i].ID, static_cast<int64_t>(i)) << code;
        for (const auto& r : events[i].Roles) {
          ASSERT_EQ(r.OwnerNodeID, static_cast<int64_t>(i)) << code;
          ASSERT_LT(r.ChildNodeID, static_cast<int64_t>(i)) << code;
          ASSERT_GE(r.ChildNodeID, 0) << code;
        }
      }
    }
  }
  EXPECT_GT(programs, 100);
}

// Java's texts of numbers are as.character of the number, whose kind the
// program declares (the targets write it as Java does: 7, 0.5, 1.0E7); a
// truth value or a number of the other kind has no counterpart and is
// refused by the call's name.
TEST(Canonicalize, JavaNumberTextsByTheirKind) {
  struct Case {
    std::string code;
    Lines r;  // empty: refused
    std::string error;
  };
  const Case cases[] = {
      {"int n = 7;\nString s = String.valueOf(n);\n", {"n <- 7", "s <- as.character(n)"}, ""},
      {"double d = 0.5;\nString s = String.valueOf(d);\n", {"d <- 0.5", "s <- as.character(d)"}, ""},
      {"int n = 7;\nString s = Integer.toString(n * 2);\n", {"n <- 7", "s <- as.character(n * 2)"}, ""},
      {"long w = 5;\nString s = Long.toString(w);\n", {"w <- 5", "s <- as.character(w)"}, ""},
      {"double d = 2.5;\nString s = Double.toString(d / 2);\n", {"d <- 2.5", "s <- as.character(d / 2)"}, ""},
      {"String s = String.valueOf(true);\n", {}, "String.valueOf of a value not known to be a number or a text"},
      {"double d = 2.5;\nString s = Integer.toString(d);\n", {},
       "Integer.toString of a value not known to be a number or a text"},
      {"int n = 7;\nString s = Double.toString(n);\n", {},
       "Double.toString of a value not known to be a number or a text"},
  };
  for (const Case& c : cases) {
    if (c.r.empty()) {
      EXPECT_NE(CanonError("java", c.code).find(c.error), std::string::npos) << c.code << CanonError("java", c.code);
    } else {
      EXPECT_EQ(RLines("java", c.code), c.r) << c.code;
    }
  }
}

}  // namespace
}  // namespace qm::matrixir
