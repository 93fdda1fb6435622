// Statement semantic events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "matrixir/lexer.h"
#include "matrixir/statement_events.h"
#include "matrixir/token_structure.h"
#include "matrixir_test_util.h"
#include "support/format.h"

namespace qm::matrixir {
namespace {
namespace semantic_statements_test {

using Lines = std::vector<std::string>;

// One event as "kind:text@offset{fields}[role#ordinal->child ...]".
std::string Render(const CanonicalSemanticEvent& e) {
  // Text is added only when there is one, so a holder without text starts with its bare kind, as
  // in "while@0", while an identifier gives "identifier:x@4".
  std::string out = e.StructureKind;
  if (!e.Text.empty()) out += ":" + e.Text;
  out += Sprintf("@%d", e.SourceOffset);
  if (!e.Fields.empty()) {
    out += "{";
    bool first = true;
    for (const auto& [k, v] : e.Fields) {
      // A name is dropped only for identifiers, where it repeats the text. A closure keeps its
      // name, since that is the only place the rendered line shows what the closure is called.
      if (k == "literal_kind" || k == "value" || k == "operator" || (k == "name" && e.StructureKind == "identifier")) {
        continue;  // derived from the text; checked by the parser's tests
      }
      // The comma depends on what has been printed, not on the position in Fields, so a skipped
      // first field leaves no leading comma.
      out += (first ? "" : ",") + k + "=" + v;
      first = false;
    }
    out += "}";
    // When every field was skipped, the braces close around nothing. An identifier holding only
    // its name would read "identifier:x@4{}"; dropping the last two characters gives the
    // "identifier:x@4" that the tables expect.
    if (out.size() >= 2 && out.substr(out.size() - 2) == "{}") out.resize(out.size() - 2);
  }
  // Roles come last, after the fields, so a line with both reads
  // "closure@0{name=f}[parameter#0->0]".
  return out + testutil::RenderRoles(e);
}

// Runs one statement through the tokenizer and the analyzer and returns one rendered line per
// event. A failed analysis comes back as a single line beginning "error: ", so a table row can
// expect either outcome in the same form.
Lines Analyze(const std::string& language, const std::string& action, const std::string& code,
              const std::string& branch_kind = "") {
  CanonicalSemanticEvent statement;
  statement.Action = action;
  // With no branch kind both fields stay absent rather than empty. The holder copies the
  // statement's fields, so an empty entry would show up in braces on every rendered holder.
  if (!branch_kind.empty()) {
    statement.Fields["branch"] = branch_kind;
    statement.Fields["branch_kind"] = branch_kind;
  }
  // The same code string is tokenized and handed to the checker, so the offsets in the events
  // refer to the text the checker sees.
  return testutil::CheckedLines(AnalyzeSemanticStatementTokens(language, statement, Tokenize(language, code)), code,
                                Render);
}

// Pins the full event list for each statement, order included. Children come before the event that
// refers to them and the statement's holder comes last, so a role's child number is the position
// of an earlier line in the same list.
TEST(StatementEvents, ByAction) {
  struct Case {
    std::string language;
    std::string action;
    std::string code;
    // An empty list means the analysis succeeded and produced no events, as for a bare "return",
    // an "if ()" without a condition, or an import. That differs from a failure, which gives one
    // error line.
    Lines events;
    // The default lets rows without a branch omit the last value. For "else if (x) {" it decides
    // the result: "else" gives no events, while "else-if" gives the condition and an "if" holder.
    // "Else-If" works too, so case does not matter.
    std::string branch_kind = "";
  };
  // To read a row, take "x <- f(1)": x is 0, f is 1, the literal is 2, and the call is 3 with
  // callee 1 and argument 2. The assign comes after them with target 0 and value 3. Target events
  // come first even when the source has them last: in "f(1) -> y" the target y at offset 8 is
  // event 0. Offsets count from the start of the code, and an operation may start at its left
  // operand, as "binary:+@5" does in "x := y + 1".
  const Case cases[] = {
      {"r", "assign", "x <- f(1)",
       {"identifier:x@0", "identifier:f@5", "literal:1@7", "call@6[callee#0->1 argument#0->2]",
        "assign:<-@0[target#0->0 value#0->3]"}},
      {"c", "assign", "int x = 5;", {"identifier:x@4", "literal:5@8", "assign:=@0[target#0->0 value#0->1]"}},
      {"rust", "assign", "let mut x = 5", {"identifier:x@8", "literal:5@12", "assign:=@0[target#0->0 value#0->1]"}},
      // Array declarations: the declared name is the target, not an element.
      {"c", "assign", "int xs[] = {1}",
       {"identifier:xs@4", "literal:1@12", "aggregate@11[element#0->1]", "assign:=@0[target#0->0 value#0->2]"}},
      {"java", "assign", "int[] xs = {1}",
       {"identifier:xs@6", "literal:1@12", "aggregate@11[element#0->1]", "assign:=@0[target#0->0 value#0->2]"}},
      {"go", "assign", "var xs [n]int = y", {"identifier:xs@4", "identifier:y@16", "assign:=@0[target#0->0 value#0->1]"}},
      {"c", "assign", "a[i] = 0",
       {"identifier:a@0", "identifier:i@2", "index@1[base#0->0 index#0->1]", "literal:0@7",
        "assign:=@0[target#0->2 value#0->3]"}},
      {"go", "assign", "p.x = 1", {"identifier:p.x@0", "literal:1@6", "assign:=@0[target#0->0 value#0->1]"}},
      // ":=" splits a Go declaration like "=".
      {"go", "assign", "x := y + 1",
       {"identifier:x@0", "identifier:y@5", "literal:1@9", "binary:+@5[left#0->1 right#0->2]",
        "assign::=@0[target#0->0 value#0->3]"}},
      // Only R assigns rightwards; elsewhere "->" is member access.
      {"r", "assign", "f(1) -> y",
       {"identifier:y@8", "identifier:f@0", "literal:1@2", "call@1[callee#0->1 argument#0->2]",
        "assign:->@0[target#0->0 value#0->3]"}},
      // A member reached through a pointer is no name the events hold: read
      // as "p", the assignment would change p itself.
      {"c", "assign", "p->x = 1", {"error: \"-> x\" follows the complete expression and belongs to none of it"}},
      {"python", "assign", "x", {}},
      {"r", "function", "f <- function(x, y) {",
       {"identifier:f@0", "identifier:x@14", "identifier:y@17",
        "closure@0{name=f}[parameter#0->1 parameter#1->2]", "assign:<-@0[target#0->0 value#0->3]"}},
      {"python", "function", "def f(a, b):",
       {"identifier:a@6", "identifier:b@9", "closure@0{name=f}[parameter#0->0 parameter#1->1]"}},
      // Defaults, type names and return-type arrows leave the parameter list alone.
      {"python", "function", "def f(a, b=2):",
       {"identifier:a@6", "literal:2@11", "parameter:b@9{name=b}[default#0->1]",
        "closure@0{name=f}[parameter#0->0 parameter#1->2]"}},
      {"c", "function", "int add(int a, int b) {",
       {"identifier:a@12", "identifier:b@19", "closure@0{name=add}[parameter#0->0 parameter#1->1]"}},
      {"rust", "function", "fn add(a: i32, mut b: i32) -> i32 {",
       {"identifier:a@7", "identifier:b@19", "closure@0{name=add}[parameter#0->0 parameter#1->1]"}},
      {"swift", "function", "func add(_ a: Int, _ b: Int) -> Int {",
       {"identifier:a@11", "identifier:b@21", "closure@0{name=add}[parameter#0->0 parameter#1->1]"}},
      {"go", "function", "f := func(x int) {",
       {"identifier:f@0", "identifier:x@10", "closure@0{name=f}[parameter#0->1]",
        "assign::=@0[target#0->0 value#0->2]"}},
      {"go", "expression", "func(x int) {", {"identifier:x@5", "closure@0[parameter#0->0]"}},
      {"python", "function", "def f:", {"error: MISSING_STRUCTURED_PARSER_DATA: closure parameters"}},
      {"c", "function", "int f) (", {"error: MISSING_STRUCTURED_PARSER_DATA: closure parameters"}},
      {"c", "if", "if (x > 0) {",
       {"identifier:x@4", "literal:0@8", "binary:>@4[left#0->0 right#0->1]", "if@0[condition#0->2]"}},
      {"python", "while", "while x < n:",
       {"identifier:x@6", "identifier:n@10", "binary:<@6[left#0->0 right#0->1]", "while@0[condition#0->2]"}},
      {"c", "if", "if () {", {}},
      {"c", "else", "else {", {}, "else"},
      {"c", "else", "else if (x) {", {}, "else"},
      {"c", "else", "else if (x) {", {"identifier:x@9", "if@0{branch=else-if,branch_kind=else-if}[condition#0->0]"},
       "else-if"},
      {"python", "else", "elif a == b:",
       {"identifier:a@5", "identifier:b@10", "binary:==@5[left#0->0 right#0->1]",
        "if@0{branch=Else-If,branch_kind=Else-If}[condition#0->2]"},
       "Else-If"},
      {"go", "return", "return", {}},
      {"go", "return", "return x + 1",
       {"identifier:x@7", "literal:1@11", "binary:+@7[left#0->0 right#0->1]", "return@0[value#0->2]"}},
      {"r", "return", "return(x)", {"identifier:x@7", "return@0[value#0->0]"}},
      {"rust", "for", "for x in xs {", {"identifier:x@4", "identifier:xs@9", "iteration@0[binding#0->0 iterable#0->1]"}},
      {"r", "for", "for (i in seq_len(n)) {",
       {"identifier:i@5", "identifier:seq_len@10", "identifier:n@18", "call@17[callee#0->1 argument#0->2]",
        "iteration@0[binding#0->0 iterable#0->3]"}},
      // R's sequence operator is an operator of the events: the loop walks
      // the whole sequence, not its first bound alone.
      {"r", "for", "for (i in 1:n) {",
       {"identifier:i@5", "literal:1@10", "identifier:n@12", "binary::@10[left#0->1 right#0->2]",
        "iteration@0[binding#0->0 iterable#0->3]"}},
      {"go", "for", "for i, v := range xs {",
       {"identifier:i@4", "identifier:v@7", "binding@0{binding_count=2}[binding#0->0 binding#1->1]",
        "identifier:xs@18", "iteration@0[binding#0->2 iterable#0->3]"}},
      {"kotlin", "for", "for (val x in xs) {",
       {"identifier:x@9", "identifier:xs@14", "iteration@0[binding#0->0 iterable#0->1]"}},
      {"go", "for", "for range xs {", {"identifier:xs@10", "iteration@0[iterable#0->0]"}},
      {"python", "for", "for i in range(10):",
       {"identifier:i@4", "literal:10@15", "iteration@0[binding#0->0 iterable#0->1]"}},
      {"python", "for", "for i in range(1, n):",
       {"identifier:i@4", "literal:1@15", "identifier:n@18", "tuple@14[element#0->1 element#1->2]",
        "iteration@0[binding#0->0 iterable#0->3]"}},
      {"python", "for", "for i, (k, v) in items:",
       {"identifier:i@4", "identifier:k@8", "identifier:v@11",
        "binding@0{binding_count=2}[binding#0->1 binding#1->2]",
        "binding@0{binding_count=2}[binding#0->0 binding#1->3]", "identifier:items@17",
        "iteration@0[binding#0->4 iterable#0->5]"}},
      {"python", "for", "for (a, b) in pairs:",
       {"identifier:a@5", "identifier:b@8", "binding@0{binding_count=2}[binding#0->0 binding#1->1]",
        "identifier:pairs@14", "iteration@0[binding#0->2 iterable#0->3]"}},
      {"c", "for", "for (int i = 0; i < n; i++) {", {"error: MISSING_STRUCTURED_PARSER_DATA: iteration iterable"}},
      {"python", "for", "for in xs:", {"error: MISSING_STRUCTURED_PARSER_DATA: Python loop binding"}},
      {"python", "for", "for 1, x in y:", {"error: MISSING_STRUCTURED_PARSER_DATA: Python loop binding leaf"}},
      {"python", "for", "for a, , b in y:", {"error: MISSING_STRUCTURED_PARSER_DATA: empty Python loop binding"}},
      {"python", "for", "for x in :", {"error: empty expression"}},
      {"python", "print", "print(x)", {"identifier:print@0", "identifier:x@6", "call@5[callee#0->0 argument#0->1]"}},
      {"go", "expression", "f(", {"error: missing closing call delimiter"}},
      {"go", "expression", "x +", {"error: expected expression at end of input"}},
      {"go", "expression", "f(x", {"error: missing closing call delimiter"}},
      {"go", "module", "import \"fmt\"", {}},
      {"go", "skip", "func main() {", {}},
  };
  // Rows are independent, and a mismatch does not stop the loop, so one run reports every failing
  // row. The message names the language, action and code because the line number is the same for
  // all rows.
  for (const auto& c : cases) {
    EXPECT_EQ(Analyze(c.language, c.action, c.code, c.branch_kind), c.events)
        << c.language << " " << c.action << ": " << c.code;
  }
}

// Checks what the rendered lines leave out: the action, the fact family and the copied fields of
// the holder. One statement is reused throughout with only its action changed, so normalized_text
// keeps the text of the while loop in the later calls.
TEST(StatementEvents, HoldersCarryTheStatement) {
  CanonicalSemanticEvent statement;
  statement.Action = "while";
  statement.Fields["normalized_text"] = "while (x) {";
  auto events = AnalyzeSemanticStatementTokens("c", statement, Tokenize("c", "while (x) {"));
  ASSERT_TRUE(events.ok());
  // The holder is the last event. This reference points into the current result, so the checks on
  // it must stay ahead of the next assignment to events.
  const auto& holder = events.value().back();
  EXPECT_EQ(holder.Action, "while");
  EXPECT_EQ(holder.FactFamily, "ITERATION");
  // Comparing the whole map shows that the holder takes over the fields unchanged, with nothing
  // added or lost.
  EXPECT_EQ(holder.Fields, statement.Fields);
  statement.Action = "if";
  events = AnalyzeSemanticStatementTokens("c", statement, Tokenize("c", "if (x) {"));
  ASSERT_TRUE(events.ok());
  // The "if" holder has an empty family, while the "while" and "for" holders here get "ITERATION".
  EXPECT_EQ(events.value().back().FactFamily, "");
  statement.Action = "for";
  events = AnalyzeSemanticStatementTokens("rust", statement, Tokenize("rust", "for x in xs {"));
  ASSERT_TRUE(events.ok());
  EXPECT_EQ(events.value().back().Action, "for");
  EXPECT_EQ(events.value().back().FactFamily, "ITERATION");
  statement.Action = "assign";
  // The lambda has no name of its own in the source, so the name can only come from the assignment
  // around it.
  events = AnalyzeSemanticStatementTokens("python", statement, Tokenize("python", "f = lambda x: x"));
  ASSERT_TRUE(events.ok());
  // The closure of the value is named after the target.
  EXPECT_EQ(events.value()[3].StructureKind, "closure");
  // Reading with at() fails the test if the name is missing, where operator[] would need a mutable
  // map and would insert an empty one.
  EXPECT_EQ(events.value()[3].Fields.at("name"), "f");
  EXPECT_EQ(events.value().back().Action, "assign");
}

// Covers the helpers below the statement level: joining two event lists into an assignment,
// analyzing a target alone, and deciding which words are binding modifiers.
TEST(StatementEvents, JoinAndTargets) {
  std::vector<CanonicalSemanticEvent> left(1);
  left[0].StructureKind = "identifier";
  left[0].Text = "g";
  std::vector<CanonicalSemanticEvent> right(2);
  // IDs and role numbers in the right list start at 0, as if it stood alone. Joining has to move
  // them past the left list, which is what the shifted numbers below check.
  right[0].ID = 0;
  right[0].StructureKind = "closure";
  right[0].Fields["name"] = "kept";
  right[1].ID = 1;
  // The capital letter matters: this event must still count as closure-like to be given the
  // target's name.
  right[1].StructureKind = "Lambda";
  // The values are parent, child, ordinal and role, so event 1 returns event 0 within the right
  // list.
  right[1].Roles.push_back(CanonicalRoleFact{1, 0, 0, "return"});
  auto joined = joinAssignmentFacts(left, right, "<-");
  // One left event, two right events and the new assign make 4. The check is fatal because the
  // lines below index up to 3.
  ASSERT_EQ(joined.size(), 4u);
  EXPECT_EQ(joined[2].Fields.at("name"), "g");  // the last closure-like event, by its Text
  EXPECT_EQ(joined[1].Fields.at("name"), "kept");
  // With one event on the left, both numbers move up by 1: parent 1 becomes 2 and child 0 becomes
  // 1. The ordinal stays 0, since it counts within a role and not within the list.
  EXPECT_EQ(joined[2].Roles[0], (CanonicalRoleFact{2, 1, 0, "return"}));
  // The assign sits at index 3. Its target is the last left event, 0, and its value is the last
  // right event, 2, which is the root of that side.
  EXPECT_EQ(joined[3].Roles[0], (CanonicalRoleFact{3, 0, 0, "target"}));
  EXPECT_EQ(joined[3].Roles[1], (CanonicalRoleFact{3, 2, 0, "value"}));
  EXPECT_EQ(joined[3].Text, "<-");

  auto decl = analyzeAssignmentTarget("kotlin", significant(Tokenize("kotlin", "val x: Int")));
  ASSERT_TRUE(decl.ok());
  // Exactly one event means that neither the modifier "val" nor the type "Int" became an event of
  // its own.
  ASSERT_EQ(decl.value().size(), 1u);
  EXPECT_EQ(decl.value()[0].Text, "x");
  auto member = analyzeAssignmentTarget("r", significant(Tokenize("r", "a$b")));
  ASSERT_TRUE(member.ok());
  // In R the "$" access gives a member event as the root of the target. The Go target "p.x" in the
  // table above stays a single identifier instead.
  EXPECT_EQ(member.value().back().StructureKind, "member");

  // An empty language name accepts the modifiers of all these languages together, and "VAL" shows
  // that case is ignored.
  for (const char* m : {"ref", "VAL", "var", "let", "mut", "auto", "const", "final", "inout", "public", "static",
                        "private"}) {
    EXPECT_TRUE(isBindingModifier("", m)) << m;
  }
  EXPECT_FALSE(isBindingModifier("", "int"));
  // Whole words are compared, so a name that merely starts with "let" is not taken for a modifier.
  EXPECT_FALSE(isBindingModifier("", "letter"));
  // Each language has its own: val, let, var or mut are names in R and
  // Python, let and mut in Kotlin, val in Rust.
  struct Modifier {
    const char* source;
    const char* word;
    bool modifier;
  };
  // The false rows matter as much as the true ones: a word wrongly taken for a modifier would be
  // skipped, and the variable of that name would vanish from the target.
  const Modifier modifiers[] = {
      {"kotlin", "val", true}, {"kotlin", "var", true},  {"kotlin", "let", false}, {"kotlin", "mut", false},
      {"rust", "let", true},   {"rust", "mut", true},    {"rust", "val", false},   {"swift", "let", true},
      {"swift", "inout", true}, {"swift", "val", false}, {"java", "final", true},  {"java", "let", false},
      {"csharp", "var", true}, {"csharp", "ref", true},  {"go", "var", true},      {"go", "let", false},
      {"c", "const", true},    {"c", "var", false},      {"nim", "let", true},     {"nim", "val", false},
      {"julia", "const", true}, {"julia", "var", false}, {"python", "val", false}, {"python", "let", false},
      {"python", "var", false}, {"python", "const", false}, {"r", "val", false},   {"r", "let", false},
  };
  for (const Modifier& m : modifiers) {
    EXPECT_EQ(isBindingModifier(m.source, m.word), m.modifier) << m.source << ": " << m.word;
  }
}

// Indices returned and stored by the emitter are positions in the caller's whole list, not in the
// part it adds.
TEST(StatementEvents, PythonBindingsAppendToTheList) {
  // Two events already present make the offset visible. The new ones are a at 2, b at 3, c at 4,
  // the inner binding at 5 and the outer at 6.
  std::vector<CanonicalSemanticEvent> events(2);
  auto root = emitPythonBindingTokens(events, significant(Tokenize("python", "[a, (b, c)]")));
  ASSERT_TRUE(root.ok()) << root.error().Text();
  EXPECT_EQ(root.value(), 6);
  ASSERT_EQ(events.size(), 7u);
  EXPECT_EQ(events[2].Text, "a");
  EXPECT_EQ(events[5].Fields.at("binding_count"), "2");
  // The second child of the outer binding is the inner group as a whole, not b or c.
  EXPECT_EQ(events[6].Roles[1].ChildNodeID, 5);
  // Builds 400 nested pairs with balanced parentheses. The text is a well-formed binding, so the
  // depth alone is the reason to refuse it, and the emitter must return an error instead of
  // recursing to the bottom.
  std::string deep;
  for (int i = 0; i < 400; ++i) deep += "(a, ";
  deep += "a";
  for (int i = 0; i < 400; ++i) deep += ")";
  std::vector<CanonicalSemanticEvent> none;
  EXPECT_FALSE(emitPythonBindingTokens(none, significant(Tokenize("python", deep))).ok());
}

}  // namespace semantic_statements_test
}  // namespace
}  // namespace qm::matrixir
