/*
 * Feeds source text to the parser and compares the result with literal strings. Parse runs
 * parseWithFactSink and renders either the error or, through the mutually recursive Show overloads
 * and ShowArgs, the whole tree as one line, so a table row needs only a source and its wanted
 * text. The tests then cover fields the rendering omits, error wording, the limits on depth,
 * source bytes and node count, and the decoding of quoted strings by unquote.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "eval/parser.h"

namespace qm::eval {
namespace {

std::string Show(const Expr* e);

// Joins arguments with commas for both calls and indexing. A name is written as name=value, and a
// position left blank stays visible, so x[, 1] gives <missing>, number:1.
std::string ShowArgs(const std::vector<Arg>& args) {
  std::string out;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) out += ", ";
    // Tested before the name and value are used, because a blank position has neither to show.
    if (args[i].Missing) {
      out += "<missing>";
      continue;
    }
    if (!args[i].Name.empty()) out += args[i].Name + "=";
    out += Show(args[i].Value.get());
  }
  return out;
}

// Statements and expressions contain each other, for example a function expression holds a body,
// so both overloads must be declared before either one is defined.
std::string Show(const Stmt* s);

// A compact rendering of the tree that shows its grouping.
std::string Show(const Expr* e) {
  // An absent child becomes visible text, so callers can pass optional pointers without testing
  // them first.
  if (e == nullptr) return "<nil>";
  switch (e->kind()) {
    case ExprKind::Binary: {
      auto* b = e->As<BinaryExpr>();
      // Parentheses go around every binary node, which makes precedence and associativity
      // readable: 2 ^ 3 ^ 2 comes out as (number:2 ^ (number:3 ^ number:2)).
      return "(" + Show(b->L.get()) + " " + b->Op + " " + Show(b->R.get()) + ")";
    }
    case ExprKind::Unary: {
      auto* u = e->As<UnaryExpr>();
      return "(" + u->Op + Show(u->X.get()) + ")";
    }
    case ExprKind::Call: {
      auto* c = e->As<CallExpr>();
      return Show(c->Fun.get()) + "(" + ShowArgs(c->Args) + ")";
    }
    case ExprKind::Index: {
      auto* x = e->As<IndexExpr>();
      // Double brackets are kept apart from single ones, since x[[2]] and x[2] build the same kind
      // of node and differ in this flag.
      return Show(x->X.get()) + (x->Double ? "[[" : "[") + ShowArgs(x->Args) + (x->Double ? "]]" : "]");
    }
    case ExprKind::Ident: return e->As<IdentExpr>()->Name;
    case ExprKind::Literal: {
      auto* l = e->As<LiteralExpr>();
      // The text is the source spelling, not a computed value: 0x1F stays number:0x1F, and strings
      // keep their quotes.
      return l->Kind + ":" + l->Text;
    }
    case ExprKind::Function: {
      auto* f = e->As<FunctionExpr>();
      std::string out = "function(";
      for (size_t i = 0; i < f->Params.size(); ++i) {
        if (i > 0) out += ", ";
        out += f->Params[i].Name;
        if (f->Params[i].Default) out += "=" + Show(f->Params[i].Default.get());
      }
      return out + ") " + Show(f->Body.get());
    }
    // A kind without a case of its own still renders, under its type name.
    default: return e->TypeName();
  }
}

std::string Show(const Stmt* s) {
  if (s == nullptr) return "<nil>";
  switch (s->kind()) {
    case StmtKind::Block: {
      std::string out = "{";
      // The semicolon follows each statement, including one that ends in a block, hence the "};"
      // endings in the wanted strings. An empty list leaves "{ }".
      for (const StmtPtr& c : s->As<BlockStmt>()->List) out += " " + Show(c.get()) + ";";
      return out + " }";
    }
    case StmtKind::Assign: {
      auto* a = s->As<AssignStmt>();
      // The target comes first whichever way the arrow points, while the operator stays as
      // written: 5 -> y renders as y -> number:5.
      return a->Name + " " + a->Op + " " + Show(a->Value.get());
    }
    case StmtKind::Expr: return Show(s->As<ExprStmt>()->X.get());
    case StmtKind::If: {
      auto* i = s->As<IfStmt>();
      std::string out = "if " + Show(i->Cond.get()) + " " + Show(i->Then.get());
      if (i->Else) out += " else " + Show(i->Else.get());
      return out;
    }
    case StmtKind::While: {
      auto* w = s->As<WhileStmt>();
      return "while " + Show(w->Cond.get()) + " " + Show(w->Body.get());
    }
    case StmtKind::For: {
      auto* f = s->As<ForStmt>();
      return "for " + f->Name + " in " + Show(f->Seq.get()) + " " + Show(f->Body.get());
    }
    case StmtKind::Repeat: return "repeat " + Show(s->As<RepeatStmt>()->Body.get());
    case StmtKind::Return: {
      auto* r = s->As<ReturnStmt>();
      return "return " + Show(r->X.get());
    }
    case StmtKind::Break: return "break";
    case StmtKind::Next: return "next";
  }
  // Reached only by a kind the switch does not list.
  return "?";
}

// Folds success and failure into one string, so both sorts of table can use a plain equality
// check. The null second argument means no fact sink is supplied.
std::string Parse(std::string_view source) {
  auto block = parseWithFactSink(source, nullptr);
  if (!block.ok()) return "error: " + block.error().Text();
  return Show(block->get());
}

// Pins grouping and line handling. A newline ends a statement at top level but not inside
// parentheses, so f(1\n-2) has one argument, a subtraction. Unary minus binds looser than ^ and
// tighter than the colon: -2^2 negates the power, while -1:3 starts at -1. Parentheses in the
// source leave no node, so (f)(x) equals f(x).
TEST(Parser, Trees) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"", "{ }"},
      {"# only a comment\n\n", "{ }"},
      {"x <- 1\ny <- 2", "{ x <- number:1; y <- number:2; }"},
      {"x <- 1 y <- 2", "{ x <- number:1; y <- number:2; }"},
      {"f(1,\n2)", "{ f(number:1, number:2); }"},
      {"f(1\n-2)", "{ f((number:1 - number:2)); }"},
      {"x = 5", "{ x = number:5; }"},
      {"x <<- 5", "{ x <<- number:5; }"},
      {"f(x = 5)", "{ f(x=number:5); }"},
      {"5 -> y", "{ y -> number:5; }"},
      {"5 ->> y", "{ y ->> number:5; }"},
      {"a - b - c", "{ ((a - b) - c); }"},
      {"2 ^ 3 ^ 2", "{ (number:2 ^ (number:3 ^ number:2)); }"},
      {"a %in% b | c", "{ ((a %in% b) | c); }"},
      {"x$y", "{ (x $ y); }"},
      {"-2^2", "{ (-(number:2 ^ number:2)); }"},
      {"-1:3", "{ ((-number:1) : number:3); }"},
      {"!a == b", "{ ((!a) == b); }"},
      {"a + b * c", "{ (a + (b * c)); }"},
      {"a | b && c", "{ (a | (b && c)); }"},
      {"a ~ b", "{ (a ~ b); }"},
      {"base::paste", "{ (base :: paste); }"},
      {"if (a) b\nelse c", "{ if a b else c; }"},
      {"if (a) {\n b\n}\nelse {\n c\n}", "{ if a { b; } else { c; }; }"},
      {"if (a) b", "{ if a b; }"},
      {"x[[2]]", "{ x[[number:2]]; }"},
      {"x[, 1]", "{ x[<missing>, number:1]; }"},
      {"f(a, )", "{ f(a, <missing>); }"},
      {"x[]", "{ x[]; }"},
      {"f()", "{ f(); }"},
      {"f(x)(y)", "{ f(x)(y); }"},
      {"x[1][2]", "{ x[number:1][number:2]; }"},
      {"(f)(x)", "{ f(x); }"},
      {"function(x, y = 2) { x }", "{ function(x, y=number:2) { x; }; }"},
      {"f <- function(a)\n{\n a\n}", "{ f <- function(a) { a; }; }"},
      {"for (i in 1:3) print(i)", "{ for i in (number:1 : number:3) print(i); }"},
      {"while (TRUE) {}", "{ while TRUE { }; }"},
      {"repeat break", "{ repeat break; }"},
      {"return(x)", "{ return x; }"},
      {"return x", "{ return x; }"},
      {"next; break", "{ next; break; }"},
      {"'a' \"b\"", "{ string:'a'; string:\"b\"; }"},
      {"1e-3; 0x1F; 5L; 2i", "{ number:1e-3; number:0x1F; number:5L; number:2i; }"},
  };
  // The source is added to the failure message because all rows share this one line.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.source), c.want) << c.source;
}

// Checks node fields directly, mostly ones that Show never prints, to fix the state in which the
// parser hands over a tree.
TEST(Parser, NodeDetails) {
  auto block = parseWithFactSink("f(a = 1, 2)\nif (x) y", nullptr);
  ASSERT_TRUE(block.ok());
  const auto* call = (*block)->List[0]->As<ExprStmt>()->X->As<CallExpr>();
  ASSERT_NE(call, nullptr);
  EXPECT_FALSE(call->Eager);
  EXPECT_EQ(call->Resolution, nullptr);
  EXPECT_EQ(call->Args[0].Name, "a");
  EXPECT_EQ(call->Args[1].Name, "");
  const auto* ifs = (*block)->List[1]->As<IfStmt>();
  ASSERT_NE(ifs, nullptr);
  // A missing else is a null pointer, not an empty block, and Show relies on that to leave the
  // word out.
  EXPECT_EQ(ifs->Else, nullptr);

  auto fn = parseWithFactSink("function(x = 1) { x }", nullptr);
  ASSERT_TRUE(fn.ok());
  const auto* f = (*fn)->List[0]->As<ExprStmt>()->X->As<FunctionExpr>();
  // These fields are still unset after parsing, even though the parameter has a default value.
  EXPECT_EQ(f->Binding, "");
  EXPECT_EQ(f->DefaultEvaluation, "");
  EXPECT_EQ(f->Params[0].Mode, "");
  EXPECT_EQ(f->Params[0].Type, nullptr);
}

// A newline token is reported as ";", which is why "repeat\nbreak" complains near that sign.
// Offsets start at zero and count characters rather than bytes: in the last row the two-byte
// letter counts once, so the backtick at byte 11 is reported at 10. A blank argument beside a real
// one parses, but f(,) is refused.
TEST(Parser, Errors) {
  struct Case {
    const char* source;
    const char* want;
  } cases[] = {
      {"x[1] <- 2", "error: expected expression near \"<-\""},
      {"if <- 3", "error: expected \"\" near \"<-\""},
      {"x[[2]", "error: expected \"\" near \"\""},
      {"{ x", "error: expected \"\" near \"\""},
      {"function(x) x + 1", "error: function body must be a block"},
      {"for (i of x) 1", "error: expected in in for"},
      {"for (i) 1", "error: expected in in for"},
      {"f(,)", "error: expected expression near \")\""},
      {"x[,]", "error: expected expression near \"]\""},
      {"f(\"a\" = 1)", "error: expected \"\" near \"=\""},
      {"repeat\nbreak", "error: expected expression near \";\""},
      {"return\n", "error: expected expression near \";\""},
      {"x <- `a`", "error: unexpected character '`' at 5"},
      {")", "error: expected expression near \")\""},
      {"function(1) {}", "error: expected \"\" near \"1\""},
      // A lexing error anywhere wins over a parse error before it.
      {"x[1] <- 2 `", "error: unexpected character '`' at 10"},
      {"f(,) \xC3\xA9 <- `", "error: unexpected character '`' at 10"},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.source), c.want) << c.source;
}

TEST(Parser, NestingIsBounded) {
  // Deeply nested parentheses and long left-deep chains are refused with an
  // error instead of building a tree too deep to walk.
  std::string nested(5000, '(');
  nested += "1";
  nested += std::string(5000, ')');
  EXPECT_EQ(Parse(nested), "error: program nested too deeply: more than 1000 levels");
  // Nothing is nested in the source here, yet each + takes the whole tree so far as its left
  // operand, so the tree grows one level per term.
  std::string chain = "1";
  for (int i = 0; i < 5000; ++i) chain += " + 1";
  EXPECT_EQ(Parse(chain), "error: program nested too deeply: more than 1000 levels");
  std::string braces(5000, '{');
  braces += std::string(5000, '}');
  EXPECT_EQ(Parse(braces), "error: program nested too deeply: more than 1000 levels");
  // Each call becomes the callee of the next one, which deepens the tree in the same way.
  std::string calls = "f";
  for (int i = 0; i < 5000; ++i) calls += "(1)";
  EXPECT_EQ(Parse(calls), "error: program nested too deeply: more than 1000 levels");
  std::string unary(5000, '-');
  unary += "1";
  EXPECT_EQ(Parse(unary), "error: program nested too deeply: more than 1000 levels");
  // Moderate nesting is fine.
  std::string ok(200, '(');
  ok += "1";
  ok += std::string(200, ')');
  // The 200 pairs stay under the limit of 1000 and leave no trace in the tree.
  EXPECT_EQ(Parse(ok), "{ number:1; }");
}

// Both limits are inclusive, so rows come in pairs at the bound and just past it. An empty want
// stands for any result that is not an error.
TEST(Parser, ProgramSizeAndTreeAreBounded) {
  struct Case {
    std::string name;
    std::string source;
    std::string want;
  };
  const std::string kTooLong = "error: embedded R program: code longer than 4194304 bytes";
  const std::string kTooBig = "error: embedded R program: more than 500000 syntax tree nodes";
  auto repeat = [](std::string_view unit, size_t n) {
    std::string out;
    out.reserve(unit.size() * n);
    for (size_t i = 0; i < n; ++i) out += unit;
    return out;
  };
  // With a limit of 500000 nodes, 250000 statements of two nodes fit exactly and one more does
  // not. In the argument row the minus signs and their operands already make 500000, and the call
  // adds the excess.
  const std::vector<Case> cases = {
      {"a comment right at the size bound", "#" + std::string(kMaxProgramBytes - 1, ' '), "{ }"},
      {"one byte more", "#" + std::string(kMaxProgramBytes, ' '), kTooLong},
      // Each `a;` is an expression statement and an identifier: two nodes.
      {"a tree right at the node bound", repeat("a;", kMaxTreeNodes / 2), ""},
      {"one statement more", repeat("a;", kMaxTreeNodes / 2 + 1), kTooBig},
      {"arguments and unary operators count", "f(" + repeat("-1,", kMaxTreeNodes / 2) + "1)", kTooBig},
  };
  for (const Case& c : cases) {
    std::string got = Parse(c.source);
    if (c.want.empty()) {
      // rfind with position 0 tests the prefix only. The message is cut to 200 bytes, as the
      // rendered tree is huge.
      EXPECT_EQ(got.rfind("error:", 0), std::string::npos) << c.name << ": " << got.substr(0, 200);
    } else {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
}

// A matching pair of quotes is removed and the escapes inside are decoded: hex 41 and octal 101
// are both 65, the letter A. When the text is not fully quoted, or holds an unknown escape such as
// \q, it comes back whole with its quotes. A lone quote is not a pair.
TEST(Unquote, Cases) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"'a\\tb'", "a\tb"},
      {"\"a\\nb\"", "a\nb"},
      {"'say \"hi\"'", "say \"hi\""},
      {"\"a\\\"b\"", "a\"b"},                   // an escaped double quote stands for itself
      {"'it\\'s'", "it's"},             // an escaped single quote stands for itself
      {"\"abc", "\"abc"},                 // unterminated: unchanged
      {"abc", "abc"},
      {"'", "'"},
      {"''", ""},
      {"'\\x41\\101\\u00e9\\U0001F600'", "AA\xc3\xa9\xf0\x9f\x98\x80"},
      {"'\\q'", "'\\q'"},
      {"'a\"b'", "a\"b"},
      {"\"\\\\\"", "\\"},
  };
  for (const Case& c : cases) EXPECT_EQ(unquote(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace qm::eval
