// End-to-end: the target capability and preservation checks of the emission
// entry points, through the built crossprobe. A real program's document, as
// the mode "semantic-document" writes it, passes the checks for all thirteen
// targets in "from-semantic-document" and answers exactly as "fanout" of the
// source does; the same document edited to demand a label a target cannot
// consume is refused by every target with the blocked labels, read from a
// document or from the SP storage form alike.
//
// Fanout starts from source text, and the frontends write only labels every
// target consumes, so the refusals are shown on edited documents. The
// preservation check never speaks here: every facet of the basis has a
// preservation path on every target, and a label outside the basis is
// refused when the document is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "support/format.h"
#include "support/json.h"

namespace {

using qm::json::Value;

const std::vector<std::string> kTargets = {"go",  "rust",   "cpp",  "c",      "python", "zig", "julia",
                                           "nim", "csharp", "java", "kotlin", "swift",  "r"};

// A program with a function, a loop and calls, and one whose only call is
// the print of its result.
const char* const kFunctionProgram =
    "def scale(v, k):\n"
    "    return v * k\n"
    "\n"
    "total = 0\n"
    "i = 1\n"
    "while i <= 3:\n"
    "    total = total + scale(i, 2)\n"
    "    i = i + 1\n"
    "print(total)\n";
const char* const kLoopProgram =
    "total = 0\n"
    "i = 1\n"
    "while i <= 3:\n"
    "    total = total + i * 2\n"
    "    i = i + 1\n"
    "print(total)\n";

// One answer of the batch: the text written or the refusal.
struct Answer {
  bool ok = false;
  std::string text;
  friend bool operator==(const Answer&, const Answer&) = default;
};

std::ostream& operator<<(std::ostream& out, const Answer& a) {
  return out << (a.ok ? "code: " : "error: ") << a.text.substr(0, 300);
}

Answer AnswerOf(const Value& response) {
  if (const Value* error = response.Find("error")) return Answer{false, error->text()};
  const Value* code = response.Find("code");
  return Answer{code != nullptr, code != nullptr ? code->text() : std::string()};
}

Value Request(const std::string& id, const std::string& mode) {
  Value r = Value::Object();
  r.Set("id", Value::String(id));
  r.Set("mode", Value::String(mode));
  return r;
}

std::string Quoted(const std::string& s) { return qm::json::Quoted(s); }

class CrossprobeTargetCapabilities : public qm::testutil::ScratchDirTest {
 protected:
  // The responses of one batch, by request id (fanout's per-target results
  // under "<id>/<target>"). With an empty PATH no external syntax checker
  // runs (a compiler started per written text): the checks here come before
  // any text is written.
  std::map<std::string, Answer> RunBatch(const Value& batch) const {
    std::map<std::string, Answer> answers;
    qm::testutil::CrossprobeResult r = Run(qm::json::Write(batch).value(), "PATH=");
    EXPECT_EQ(r.status, 0) << r.err;
    auto parsed = qm::json::Parse(r.out);
    EXPECT_TRUE(parsed.ok()) << r.out.substr(0, 500);
    if (!parsed.ok()) return answers;
    for (const Value& response : parsed->items()) {
      const std::string id = response.Find("id")->text();
      answers[id] = AnswerOf(response);
      if (const Value* results = response.Find("results"); results != nullptr && results->is_array()) {
        for (const Value& result : results->items()) answers[id + "/" + result.Find("id")->text()] = AnswerOf(result);
      }
    }
    return answers;
  }

  // What the batch writes in `mode` for a Python program.
  std::string WrittenBy(const std::string& mode, const std::string& code) const {
    Value request = Request("written", mode);
    request.Set("source", Value::String("python"));
    request.Set("code", Value::String(code));
    Answer answer = RunBatch(Value::Array({request}))["written"];
    EXPECT_TRUE(answer.ok) << answer;
    return answer.text;
  }

  // The document the batch writes for a Python program.
  Value DocumentOf(const std::string& code) const {
    const std::string text = WrittenBy("semantic-document", code);
    auto document = qm::json::Parse(text);
    EXPECT_TRUE(document.ok()) << text.substr(0, 300);
    return document.ok() ? *document : Value::Object();
  }

  // `mode` of `text` to every target, ids "<tag>/<target>".
  static void AddTargetRequests(Value& batch, const std::string& tag, const std::string& mode,
                                const std::string& text) {
    for (const std::string& target : kTargets) {
      Value request = Request(tag + "/" + target, mode);
      request.Set("target", Value::String(target));
      request.Set("code", Value::String(text));
      batch.Push(std::move(request));
    }
  }

  // "from-semantic-document" of `document` to every target.
  static void AddDocumentRequests(Value& batch, const std::string& tag, const Value& document) {
    AddTargetRequests(batch, tag, "from-semantic-document", qm::json::Write(document).value());
  }
};

bool HasRelation(const Value& document, const std::string& kind) {
  const Value* relations = document.Find("relations");
  if (relations == nullptr) return false;
  return std::any_of(relations->items().begin(), relations->items().end(),
                     [&](const Value& r) { return r.Find("kind")->text() == kind; });
}

// The first node of the structural kind.
Value* NodeOfKind(Value& document, const std::string& kind) {
  for (Value& node : document.Find("nodes")->items()) {
    if (node.Find("structural_kind")->text() == kind) return &node;
  }
  return nullptr;
}

void AddFacet(Value& node, const std::string& facet) { node.Find("semantic_facets")->Push(Value::String(facet)); }

// Appends a foreign call declaration (its default facet, no place in the
// tree) after the last node; with `calls`, an "abi.calls" relation from it
// to the foreign symbol, with `symbol`, its "symbol" field.
void AddForeignCall(Value& document, bool calls, bool symbol) {
  std::vector<Value>& nodes = document.Find("nodes")->items();
  const int64_t id = static_cast<int64_t>(nodes.size());
  Value fields = Value::Object();
  fields.Set("id", Value::Int(id));
  fields.Set("kind", Value::String("foreign_decl_call"));
  fields.Set("name", Value::String("puts"));
  if (symbol) fields.Set("symbol", Value::String("puts"));
  Value node = Value::Object();
  node.Set("id", Value::Int(id));
  node.Set("structural_kind", Value::String("ForeignDeclCall"));
  node.Set("semantic_facets", Value::Array({Value::String("UASF_0078")}));
  node.Set("fields", std::move(fields));
  nodes.push_back(std::move(node));
  // The call is the root's last statement: a node outside the tree would be
  // refused before any capability is checked.
  int64_t ordinal = 0;
  for (const Value& r : document.Find("relations")->items()) {
    const Value* kind = r.Find("kind");
    const Value* from = r.Find("from");
    const Value* attributes = r.Find("attributes");
    if (kind == nullptr || kind->text() != "syntax.child" || from == nullptr || from->integer().value_or(-1) != 0) continue;
    if (const Value* o = attributes != nullptr ? attributes->Find("ordinal") : nullptr) {
      ordinal = std::max(ordinal, o->integer().value_or(0) + 1);
    }
  }
  Value attributes = Value::Object();
  attributes.Set("ordinal", Value::Int(ordinal));
  attributes.Set("role", Value::String("statement"));
  Value child_to = Value::Object();
  child_to.Set("domain", Value::String("node"));
  child_to.Set("id", Value::String(std::to_string(id)));
  Value child = Value::Object();
  child.Set("attributes", std::move(attributes));
  child.Set("from", Value::Int(0));
  child.Set("kind", Value::String("syntax.child"));
  child.Set("to", std::move(child_to));
  document.Find("relations")->Push(std::move(child));
  if (!calls) return;
  Value to = Value::Object();
  to.Set("domain", Value::String("symbol"));
  to.Set("id", Value::String("puts"));
  Value relation = Value::Object();
  relation.Set("from", Value::Int(id));
  relation.Set("kind", Value::String("abi.calls"));
  relation.Set("to", std::move(to));
  document.Find("relations")->Push(std::move(relation));
}

// The SP text with its canonical_json line (the one line the reader reads)
// holding `document` instead.
std::string WithCanonicalJSON(const std::string& sp, const Value& document) {
  const std::string key = "canonical_json = ";
  const std::size_t start = sp.find(key);
  EXPECT_NE(start, std::string::npos) << sp.substr(0, 300);
  if (start == std::string::npos) return sp;
  const std::size_t end = sp.find('\n', start);
  std::string out = sp;
  out.replace(start, end - start, key + Quoted(qm::json::Write(document).value()));
  return out;
}

TEST_F(CrossprobeTargetCapabilities, RealProgramsPassTheChecksAndAnswerAsFanoutDoes) {
  struct Case {
    const char* name;
    const char* code;
    // Targets whose generator has no form for the program's function value:
    // code or exactly "target <t> has no runtime function-value form".
    std::vector<std::string> without_function_values;
  };
  const Case cases[] = {
      {"function", kFunctionProgram, {"c", "nim"}},
      {"loop", kLoopProgram, {}},
  };
  Value batch = Value::Array();
  for (const Case& c : cases) {
    const Value document = DocumentOf(c.code);
    ASSERT_TRUE(HasRelation(document, "call.calls")) << c.name;
    AddDocumentRequests(batch, std::string("document ") + c.name, document);
    Value fanout = Request(std::string("fanout ") + c.name, "fanout");
    fanout.Set("source", Value::String("python"));
    fanout.Set("code", Value::String(c.code));
    Value targets = Value::Array();
    for (const std::string& target : kTargets) targets.Push(Value::String(target));
    fanout.Set("targets", std::move(targets));
    batch.Push(std::move(fanout));
  }
  std::map<std::string, Answer> answers = RunBatch(batch);
  for (const Case& c : cases) {
    for (const std::string& target : kTargets) {
      SCOPED_TRACE(std::string(c.name) + " " + target);
      const Answer& from_document = answers[std::string("document ") + c.name + "/" + target];
      EXPECT_EQ(from_document, answers[std::string("fanout ") + c.name + "/" + target]);
      const bool may_refuse = std::count(c.without_function_values.begin(), c.without_function_values.end(), target);
      if (from_document.ok) {
        EXPECT_FALSE(from_document.text.empty());
      } else {
        EXPECT_TRUE(may_refuse) << from_document;
        EXPECT_EQ(from_document.text, qm::Sprintf("target %s has no runtime function-value form", target));
      }
    }
  }
}

TEST_F(CrossprobeTargetCapabilities, EditedDocumentsAreRefusedWithTheBlockedLabels) {
  const Value written = DocumentOf(kFunctionProgram);
  struct Case {
    const char* name;
    std::function<void(Value&)> edit;
    const char* refusal;  // after `target "<t>" `; "" where the checks pass
  };
  const Case cases[] = {
      {"facet no kind seeds", [](Value& d) { AddFacet(*NodeOfKind(d, "CallExpr"), "UASF_0001"); },
       "cannot execute UAST facets [UASF_0001]"},
      {"facets on two nodes, repeated, out of order",
       [](Value& d) {
         AddFacet(*NodeOfKind(d, "CallExpr"), "UASF_0003");
         AddFacet(*NodeOfKind(d, "CallExpr"), "UASF_0001");
         AddFacet(*NodeOfKind(d, "SymbolRef"), "UASF_0001");
       },
       "cannot execute UAST facets [UASF_0001 UASF_0003]"},
      {"foreign call with abi.calls", [](Value& d) { AddForeignCall(d, true, false); },
       "cannot execute UAST relations [abi.calls]"},
      {"foreign call with its symbol field", [](Value& d) { AddForeignCall(d, false, true); },
       "cannot execute UAST fields [symbol]"},
      // Facets are checked before relations, relations before fields.
      {"facet, relation and field",
       [](Value& d) {
         AddForeignCall(d, true, true);
         AddFacet(*NodeOfKind(d, "ClosureExpr"), "UASF_0001");
       },
       "cannot execute UAST facets [UASF_0001]"},
      {"relation and field", [](Value& d) { AddForeignCall(d, true, true); },
       "cannot execute UAST relations [abi.calls]"},
      // The same declaration without the relation or the field demands only
      // labels every target consumes.
      {"foreign call alone", [](Value& d) { AddForeignCall(d, false, false); }, ""},
  };
  Value batch = Value::Array();
  for (const Case& c : cases) {
    Value document = written;
    c.edit(document);
    AddDocumentRequests(batch, c.name, document);
  }
  // Target names are normalised before the checks name them.
  Value edited = written;
  AddForeignCall(edited, true, false);
  const std::string text = qm::json::Write(edited).value();
  for (const char* alias : {"C#", "py"}) {
    Value request = Request(std::string("alias/") + alias, "from-semantic-document");
    request.Set("target", Value::String(alias));
    request.Set("code", Value::String(text));
    batch.Push(std::move(request));
  }

  std::map<std::string, Answer> answers = RunBatch(batch);
  for (const Case& c : cases) {
    for (const std::string& target : kTargets) {
      SCOPED_TRACE(std::string(c.name) + " " + target);
      const Answer& answer = answers[std::string(c.name) + "/" + target];
      const std::string blocked = "target " + Quoted(target) + " cannot execute UAST";
      if (*c.refusal != '\0') {
        EXPECT_EQ(answer, (Answer{false, "target " + Quoted(target) + " " + c.refusal}));
      } else {
        EXPECT_EQ(answer.text.find(blocked), std::string::npos) << answer;
        EXPECT_EQ(answer.text.find("has no preservation path"), std::string::npos) << answer;
      }
    }
  }
  EXPECT_TRUE(answers["foreign call alone/go"].ok) << answers["foreign call alone/go"];
  const std::map<std::string, std::string> aliases = {{"C#", "csharp"}, {"py", "python"}};
  for (const auto& [alias, id] : aliases) {
    EXPECT_EQ(answers["alias/" + alias],
              (Answer{false, "target " + Quoted(id) + " cannot execute UAST relations [abi.calls]"}));
  }
}

}  // namespace

namespace {

// The SP storage form reaches the same checks: the SP text of the program
// answers as its document does, and with the edited document in its
// canonical_json line it is refused the same way.
TEST_F(CrossprobeTargetCapabilities, StorageFormReachesTheSameChecks) {
  const std::string sp = WrittenBy("semantic-sp", kLoopProgram);
  const Value written = DocumentOf(kLoopProgram);
  Value edited = written;
  AddForeignCall(edited, true, false);
  Value batch = Value::Array();
  AddTargetRequests(batch, "sp", "from-semantic-sp", sp);
  AddDocumentRequests(batch, "document", written);
  AddTargetRequests(batch, "edited sp", "from-semantic-sp", WithCanonicalJSON(sp, edited));
  std::map<std::string, Answer> answers = RunBatch(batch);
  for (const std::string& target : kTargets) {
    SCOPED_TRACE(target);
    EXPECT_TRUE(answers["sp/" + target].ok) << answers["sp/" + target];
    EXPECT_EQ(answers["sp/" + target], answers["document/" + target]);
    EXPECT_EQ(answers["edited sp/" + target],
              (Answer{false, "target " + Quoted(target) + " cannot execute UAST relations [abi.calls]"}));
  }
}

}  // namespace
