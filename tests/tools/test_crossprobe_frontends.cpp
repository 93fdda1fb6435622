// End-to-end tests of the source frontends: one small program of each of the
// thirteen languages (a function of two parameters, a call of it, a print)
// sent to the built crossprobe in the modes "semantic", "semantic-document"
// and "semantic-snapshot", and checked for the universal AST the frontend
// builds, the contract table its validation interns and the fact audits.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "../testing/crossprobe_run.h"
#include "../testing/relabelled_bundle.h"
#include "backend/model/uast_document.h"
#include "backend/uast/contract_steps.h"
#include "backend/uast/contract_table.h"
#include "matrixir/exec_ready_bundle.h"
#include "support/hash.h"
#include "support/json.h"

namespace qm {
namespace {

// Sends one small add program per source language to the built crossprobe binary and checks the
// JSON it answers with. RunAll builds one batch per mode and returns the responses by language.
// Decode and DecodeText turn the embedded documents into structs, and Shape finds the function,
// its call and the sum in them. The tests then compare fields, relations, contracts and audit rows
// against those nodes, which are pointers into the decoded document, so that document has to stay
// alive and unchanged meanwhile. The bundle tests and the refusal test build their own batches and
// compare an outline or the raw output.
struct LanguageProgram {
  const char* language;
  std::string code;
  std::string surface;  // the text the frontend read (C#: trivia directives blanked)
};

// The table is built once, on the first call, and every caller gets a reference to the same
// vector. RunAll sends the programs and the tests check them from this one list, so a language
// added here is covered by each test that loops over it. Its name, function and parameters must
// then also agree with AddName and ParamNames.
const std::vector<LanguageProgram>& Programs() {
  static const std::vector<LanguageProgram> programs = [] {
    // The C# surface blanks each directive line with as many spaces as it had characters and keeps
    // the newline: "#nullable enable" becomes 16 spaces, "  #region entry" 15 and "#endregion" 10.
    // Byte offsets and line numbers are thus the same in both texts, and an edit to one text needs
    // the matching edit to the other.
    std::vector<LanguageProgram> p = {
        {"r", "add <- function(a, b) {\n  a + b\n}\nx <- add(1, 2)\nprint(x)\n", ""},
        {"go", "package main\n\nfunc add(a float64, b float64) float64 {\n\treturn a + b\n}\n\nfunc main() {\n\tx := add(1, 2)\n"
               "\tprintln(x)\n}\n", ""},
        {"rust", "fn add(a: i64, b: i64) -> i64 {\n    a + b\n}\n\nfn main() {\n    let x = add(1, 2);\n"
                 "    println!(\"{}\", x);\n}\n", ""},
        {"cpp", "#include <iostream>\nint add(int a, int b) {\n  return a + b;\n}\nint main() {\n  int x = add(1, 2);\n"
                "  std::cout << x << std::endl;\n  return 0;\n}\n", ""},
        {"c", "#include <stdio.h>\nint add(int a, int b) {\n  return a + b;\n}\nint main(void) {\n  int x = add(1, 2);\n"
              "  printf(\"%d\\n\", x);\n  return 0;\n}\n", ""},
        {"python", "def add(a, b):\n    return a + b\n\nx = add(1, 2)\nprint(x)\n", ""},
        {"zig", "const std = @import(\"std\");\nfn add(a: i64, b: i64) i64 {\n    return a + b;\n}\n"
                "pub fn main() void {\n    const x = add(1, 2);\n    std.debug.print(\"{}\\n\", .{x});\n}\n", ""},
        {"julia", "function add(a, b)\n    return a + b\nend\nx = add(1, 2)\nprintln(x)\n", ""},
        {"nim", "proc add(a: int, b: int): int =\n  return a + b\n\nlet x = add(1, 2)\necho x\n", ""},
        {"csharp", "#nullable enable\nusing System;\nclass Program {\n    static int add(int a, int b) {\n"
                   "        return a + b;\n    }\n  #region entry\n    static void Main() {\n        int x = add(1, 2);\n"
                   "        Console.WriteLine(x);\n    }\n#endregion\n}\n",
         "                \nusing System;\nclass Program {\n    static int add(int a, int b) {\n"
         "        return a + b;\n    }\n               \n    static void Main() {\n        int x = add(1, 2);\n"
         "        Console.WriteLine(x);\n    }\n          \n}\n"},
        {"java", "public class Main {\n    static int add(int a, int b) {\n        return a + b;\n    }\n"
                 "    public static void main(String[] args) {\n        int x = add(1, 2);\n"
                 "        System.out.println(x);\n    }\n}\n", ""},
        {"kotlin", "fun add(a: Int, b: Int): Int {\n    return a + b\n}\n\nfun main() {\n    val x = add(1, 2)\n"
                   "    println(x)\n}\n", ""},
        {"swift", "func add(_ a: Int, _ b: Int) -> Int {\n    return a + b\n}\nlet x = add(1, 2)\nprint(x)\n", ""},
    };
    // An empty surface in the table means that the frontend reads the source unchanged, so the
    // code is copied in. After this loop no entry has an empty surface and the tests need no
    // special case.
    for (LanguageProgram& one : p) {
      if (one.surface.empty()) one.surface = one.code;
    }
    return p;
  }();
  return programs;
}

class CrossprobeFrontends : public testutil::ScratchDirTest {
 protected:
  // Runs one request of `mode` per language (ids are the languages) and
  // returns the responses by id.
  std::map<std::string, json::Value> RunAll(const std::string& mode) {
    // The opening bracket makes the batch one character long, so a size above 1 means that a
    // request is already there and a comma is due. The mode and language are pasted in raw and
    // must hold no character that JSON escapes; only the code goes through json::Quoted.
    std::string batch = "[";
    for (const LanguageProgram& p : Programs()) {
      if (batch.size() > 1) batch += ",";
      batch += R"({"id":")" + std::string(p.language) + R"(","mode":")" + mode + R"(","source":")" + p.language +
               R"(","code":)" + json::Quoted(p.code) + "}";
    }
    testutil::CrossprobeResult r = Run(batch + "]");
    // These are EXPECT checks because the fatal ASSERT macros of GoogleTest return without a value
    // and can't be used in a function that returns a map. A response that doesn't parse records
    // the failure and gives an empty map.
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, json::Value> out;
    auto parsed = json::Parse(r.out);
    EXPECT_TRUE(parsed.ok() && parsed->is_array()) << r.out.substr(0, 500);
    if (!parsed.ok()) return out;
    // Each response is copied, as the parsed batch ends with this function. Two responses with the
    // same id would overwrite each other here, so the size check below catches duplicates as well
    // as missing answers.
    for (const json::Value& response : parsed->items()) out[response.Find("id")->text()] = response;
    EXPECT_EQ(out.size(), Programs().size());
    return out;
  }
};

std::string Text(const json::Value* v) { return v != nullptr && v->is_string() ? v->text() : std::string("<none>"); }

// The text of a node's field, or "".
std::string FieldText(const UniversalASTNode& node, const std::string& field) {
  // A missing field, a field of another type and an empty string all give "", so a caller can't
  // tell them apart. The lookup uses find because operator[] isn't available on a const map.
  auto it = node.Fields.find(field);
  return it != node.Fields.end() && it->second.is_string() ? it->second.text() : std::string();
}

// The node id of a reference value {"domain":"node","id":"7"}, possibly
// wrapped as {"reference": ...}.
std::optional<int64_t> RefID(const json::Value& v) {
  // Without the wrapper the value itself is taken as the reference, so
  // {"reference":{"domain":"node","id":"7"}} and {"domain":"node","id":"7"} both give 7. A
  // reference into another domain gives no id, since its number wouldn't name a node. The id is
  // text and std::stoll throws if it doesn't start with a number.
  const json::Value* ref = v.Find("reference");
  if (ref == nullptr) ref = &v;
  const json::Value* domain = ref->Find("domain");
  const json::Value* id = ref->Find("id");
  if (domain == nullptr || id == nullptr || domain->text() != "node") return std::nullopt;
  return std::stoll(id->text());
}

// An item that isn't a node reference becomes -1 instead of being dropped, so the list keeps its
// length and positions and a comparison by position stays meaningful. A missing field or one that
// isn't an array gives an empty list.
std::vector<int64_t> RefIDs(const UniversalASTNode& node, const std::string& field) {
  std::vector<int64_t> ids;
  auto it = node.Fields.find(field);
  if (it == node.Fields.end() || !it->second.is_array()) return ids;
  for (const json::Value& item : it->second.items()) ids.push_back(RefID(item).value_or(-1));
  return ids;
}

// A failed decode is recorded but doesn't stop the caller, which goes on with whatever the
// document holds by then. The text in `what` names the language in the failure message.
UniversalASTDocument Decode(const json::Value& v, const std::string& what) {
  UniversalASTDocument doc;
  Error err = json::Decode(v, doc, json::DecodeMode::Strict);
  EXPECT_FALSE(err) << what << ": " << err.Text();
  return doc;
}

// The parse result is dereferenced only when it is ok; otherwise the failure is recorded and an
// empty document comes back, in which Shape finds no nodes.
UniversalASTDocument DecodeText(const std::string& text, const std::string& what) {
  auto parsed = json::Parse(text);
  EXPECT_TRUE(parsed.ok()) << what;
  return parsed.ok() ? Decode(*parsed, what) : UniversalASTDocument{};
}

// The names the test program's function and parameters have in a UAST: the
// native Go frontend names them by binding.
std::string AddName(const std::string& lang) { return lang == "go" ? "native_function_0" : "add"; }
// The names are in declaration order and callers depend on it: entry 0 is expected as the left
// operand of the sum and entry 1 as the right one.
std::vector<std::string> ParamNames(const std::string& lang) {
  return lang == "go" ? std::vector<std::string>{"native_var_0", "native_var_1"} : std::vector<std::string>{"a", "b"};
}

// The pieces of the test program every language's UAST must hold.
struct ProgramShape {
  // The pointers refer to elements of the document's Nodes and stay null when no node matches.
  // They dangle once that vector is resized or destroyed, so callers assert them non-null and keep
  // the document as it is while they use them.
  const UniversalASTNode* function = nullptr;  // "add"
  const UniversalASTNode* call = nullptr;      // add(1, 2)
  const UniversalASTNode* sum = nullptr;       // a + b
  std::map<int64_t, const UniversalASTNode*> by_id;
};

// The id index is filled completely before the search, because a call may come before its callee
// node in the document. The search itself goes by field values and structural kinds, not by
// position; if several nodes match, the last one wins.
ProgramShape Shape(const UniversalASTDocument& doc, const std::string& lang) {
  const std::string add = AddName(lang);
  ProgramShape s;
  for (const UniversalASTNode& n : doc.Nodes) s.by_id[n.ID] = &n;
  // An absent or unknown id gives an empty name, which equals no function name, so a call whose
  // callee is not a named node is passed over.
  auto name = [&](std::optional<int64_t> id) {
    auto it = id ? s.by_id.find(*id) : s.by_id.end();
    return it == s.by_id.end() ? std::string() : FieldText(*it->second, "name");
  };
  for (const UniversalASTNode& n : doc.Nodes) {
    if (FieldText(n, "kind") == "function" && FieldText(n, "name") == add) s.function = &n;
    auto callee = n.Fields.find("callee");
    // The callee is followed to its node and that node's name is compared. In the R program both
    // add(1, 2) and print(x) are calls, but just the first has a callee named "add".
    if (n.StructuralKind == "CallExpr" && callee != n.Fields.end() && name(RefID(callee->second)) == add) {
      s.call = &n;
    }
    auto op = n.Fields.find("operation");
    if (n.StructuralKind == "OperationExpr" && op != n.Fields.end() && Text(op->second.Find("operator")) == "+") {
      s.sum = &n;
    }
  }
  // A function bound by an assignment (the native Go frontend's form): the
  // assignment's value.
  for (const UniversalASTNode& n : doc.Nodes) {
    // This pass does nothing once the first one has found a function node that carries the name
    // itself. Otherwise it looks for an assignment to that name and follows its child relations to
    // the function.
    if (s.function != nullptr || n.StructuralKind != "AssignStmt" || FieldText(n, "name") != add) continue;
    for (const UniversalASTRelation& r : doc.Relations) {
      auto role = r.Attributes.find("role");
      if (r.Kind != "syntax.child" || r.From != n.ID || role == r.Attributes.end()) continue;
      // Both role names are accepted because the frontends differ in what they call the assigned
      // side. The kind and role are tested before the target id is converted, as std::stoll throws
      // on text that isn't a number.
      if (role->second.text() != "value" && role->second.text() != "expression") continue;
      auto target = s.by_id.find(std::stoll(r.To.ID));
      if (target != s.by_id.end() && FieldText(*target->second, "kind") == "function") s.function = target->second;
    }
  }
  return s;
}

// The result has one entry per id, in the same order. An id without a node shows as "<missing>"
// and a node without a name as "", so a failed comparison tells the two apart.
std::vector<std::string> Names(const ProgramShape& s, const std::vector<int64_t>& ids) {
  std::vector<std::string> names;
  for (int64_t id : ids) {
    auto it = s.by_id.find(id);
    names.push_back(it == s.by_id.end() ? "<missing>" : FieldText(*it->second, "name"));
  }
  return names;
}

// Relations whose kind is `kind` from `from`: their target ids.
std::vector<std::string> Targets(const UniversalASTDocument& doc, const std::string& kind, int64_t from) {
  // Each target is written as its domain, a colon and its id, such as "node:7". The domain has to
  // be part of the text because the same number can be used in more than one domain.
  std::vector<std::string> ids;
  for (const UniversalASTRelation& r : doc.Relations) {
    if (r.Kind == kind && r.From == from) ids.push_back(r.To.Domain + ":" + r.To.ID);
  }
  return ids;
}

// The node a "syntax.child" relation of `role` from `from` points at, or -1.
int64_t TargetOfRole(const UniversalASTDocument& doc, int64_t from, const std::string& role) {
  // The first match in relation order is returned, so a second child with the same role would go
  // unseen. A role absent from the attributes counts as no match.
  for (const UniversalASTRelation& r : doc.Relations) {
    auto it = r.Attributes.find("role");
    if (r.Kind == "syntax.child" && r.From == from && it != r.Attributes.end() && it->second.text() == role) {
      return std::stoll(r.To.ID);
    }
  }
  return -1;
}

// The contract of `role` on `node`, or null.
const SemanticContract* ContractOf(const UniversalASTDocument& doc, int64_t node, const std::string& role) {
  // The contract id is used directly as an index into the table, which is right only while each
  // entry's id equals its position; ExpectContractTable checks that before it calls this. An id
  // outside the table is skipped, and the returned pointer lives as long as the document's table.
  for (const SemanticContractReference& ref : doc.ContractRefs) {
    if (ref.NodeID == node && ref.Role == role && ref.ContractID >= 0 &&
        ref.ContractID < static_cast<int64_t>(doc.ContractTable.size())) {
      return &doc.ContractTable[static_cast<std::size_t>(ref.ContractID)];
    }
  }
  return nullptr;
}

// The interned table: schema, contiguous ids, hashes ascending and each the
// hash of its kind and canonical payload, references ordered by node and
// role, the function and call of the program linked to contracts that
// state their parameters and arguments, and the table check passing.
void ExpectContractTable(UniversalASTDocument& doc, const ProgramShape& s, const std::string& lang) {
  EXPECT_EQ(doc.ContractSchema, "quillmorph.semantic-contracts.v2") << lang;
  // A failed ASSERT leaves this helper only, and the calling test carries on. Both callers
  // therefore make this call the last step for a language, with nothing after it that depends on
  // the outcome.
  ASSERT_FALSE(doc.ContractTable.empty()) << lang;
  ASSERT_FALSE(doc.ContractRefs.empty()) << lang;
  for (std::size_t i = 0; i < doc.ContractTable.size(); ++i) {
    const SemanticContract& c = doc.ContractTable[i];
    EXPECT_EQ(c.ID, static_cast<int64_t>(i)) << lang;
    // The comparison is strict, so two entries with the same hash fail as well as two in the wrong
    // order: each contract is stored once. The index test keeps i - 1 from wrapping round at entry
    // 0.
    if (i > 0) EXPECT_LT(doc.ContractTable[i - 1].Hash, c.Hash) << lang << " entry " << i;
    auto canonical = canonicalContractPayload(c.Payload);
    ASSERT_TRUE(canonical.ok()) << lang << " entry " << i;
    // The hash is computed again from the kind and the canonical payload, so an entry whose
    // payload was changed without a new hash fails here even if the order still holds.
    EXPECT_EQ(c.Hash, semanticContractHash(c.Kind, *canonical)) << lang << " entry " << i;
  }
  for (std::size_t i = 1; i < doc.ContractRefs.size(); ++i) {
    const auto& a = doc.ContractRefs[i - 1];
    const auto& b = doc.ContractRefs[i];
    // std::tie compares the node first and the role second: (5, "call") comes before (5,
    // "function"), which comes before (6, "call"). As equality fails too, a node has at most one
    // reference per role, and the first match ContractOf returns is the only one.
    EXPECT_LT(std::tie(a.NodeID, a.Role), std::tie(b.NodeID, b.Role)) << lang << " reference " << i;
  }
  ASSERT_NE(s.function, nullptr);
  ASSERT_NE(s.call, nullptr);
  const SemanticContract* function = ContractOf(doc, s.function->ID, "function");
  ASSERT_NE(function, nullptr) << lang;
  EXPECT_EQ(function->Kind, "FUNCTION") << lang;
  const json::Value* parameters = function->Payload.Find("parameters");
  ASSERT_TRUE(parameters != nullptr && parameters->is_array()) << lang;
  std::vector<std::string> parameter_names;
  std::vector<int64_t> parameter_ids;
  for (const json::Value& p : parameters->items()) {
    // Placeholders stand in for a missing name or id, so the lists keep one entry per parameter.
    // They are then compared in order with the expected names and with the ids in the function
    // node's own field, which ties the contract to the tree.
    parameter_names.push_back(Text(p.Find("name")));
    parameter_ids.push_back(p.Find("id") != nullptr ? p.Find("id")->integer().value_or(-1) : -1);
  }
  EXPECT_EQ(parameter_names, ParamNames(lang)) << lang;
  EXPECT_EQ(parameter_ids, RefIDs(*s.function, "parameters")) << lang;

  const SemanticContract* call = ContractOf(doc, s.call->ID, "call");
  ASSERT_NE(call, nullptr) << lang;
  EXPECT_EQ(call->Kind, "CALL") << lang;
  const json::Value* callee = call->Payload.Find("callee_node");
  ASSERT_NE(callee, nullptr) << lang;
  // The at() call can't throw here, because Shape picks a call node only if it has a callee field
  // that leads to the function's name.
  EXPECT_EQ(callee->integer(), RefID(s.call->Fields.at("callee"))) << lang;
  std::vector<int64_t> arguments;
  const json::Value* args = call->Payload.Find("arguments");
  ASSERT_TRUE(args != nullptr && args->is_array()) << lang;
  for (const json::Value& a : args->items()) arguments.push_back(a.Find("node_id")->integer().value_or(-1));
  EXPECT_EQ(arguments, RefIDs(*s.call, "arguments")) << lang;

  EXPECT_FALSE(validateUniversalContractTable(doc)) << lang;
}

// All languages share one run of the binary, and the trace names the language in each failure
// message. A failed ASSERT in the loop ends the whole test, so the languages after it in the list
// are then not checked.
TEST_F(CrossprobeFrontends, SemanticForEveryLanguage) {
  auto responses = RunAll("semantic");
  for (const LanguageProgram& p : Programs()) {
    const std::string lang = p.language;
    SCOPED_TRACE(lang);
    const json::Value& r = responses[lang];
    ASSERT_EQ(r.Find("error"), nullptr) << Text(r.Find("error"));
    const json::Value* program = r.Find("semantic");
    ASSERT_TRUE(program != nullptr && program->is_object());
    // The program's own members: the route in its metadata, no contract
    // table of its own (the UAST holds it). Go is lowered by the native Go
    // frontend, which names no route; the direct path repairs the crosswalk
    // of its documents and says so in the UAST's metadata.
    const bool native = lang == "go";
    const std::string route = native ? "<none>" : "CANONICALIZE_ONLY";
    const std::string frontend = native ? "native-go-uast-v1" : "matrix-structured-facts-v1";
    EXPECT_EQ(Text(program->Find("metadata")->Find("frontend_route")), route);
    EXPECT_EQ(Text(program->Find("metadata")->Find("frontend")), frontend);
    EXPECT_EQ(program->Find("contract_table"), nullptr);
    EXPECT_EQ(program->Find("contract_refs"), nullptr);
    EXPECT_EQ(Text(program->Find("origin")->Find("source_language")), lang);

    UniversalASTDocument doc = Decode(*program->Find("universal_ast"), lang);
    // The metadata is copied so that the repair entry can be removed from it without touching the
    // response. For Go that entry is checked first and then erased; what is left has to equal the
    // program's own metadata, member for member.
    json::Value uastMetadata = *program->Find("universal_ast")->Find("metadata");
    if (native) {
      EXPECT_EQ(Text(uastMetadata.Find("crosswalk.repaired")), "derived-fields-from-relations");
      std::erase_if(uastMetadata.members(), [](const json::Member& m) { return m.first == "crosswalk.repaired"; });
    }
    EXPECT_EQ(*program->Find("metadata"), uastMetadata);
    EXPECT_EQ(doc.Projection, native ? "semantic_document.v1" : "frontend_facts.v1");
    EXPECT_EQ(doc.Metadata["frontend_route"], native ? "" : route);
    EXPECT_EQ(doc.Metadata["frontend"], frontend);
    EXPECT_EQ(doc.Evaluation, "eager_left_to_right");

    // The surface holds the text as the frontend read it.
    ASSERT_NE(doc.Surface, nullptr);
    EXPECT_EQ(doc.Surface->Language, lang);
    // The length is compared with the code as sent but the bytes with the surface. Both hold for
    // C# only because blanking swaps each character for one space. The hash below covers the
    // blanked text, not the code as sent.
    EXPECT_EQ(doc.Surface->ByteLength, static_cast<int64_t>(p.code.size()));
    auto bytes = Base64Decode(doc.Surface->BytesBase64);
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(*bytes, p.surface);
    EXPECT_EQ(doc.Surface->SHA256, Sha256Hex(p.surface));

    // "scope_id" wherever the mask lists it.
    for (const UniversalASTNode& n : doc.Nodes) {
      if (std::find(n.FieldMask.begin(), n.FieldMask.end(), "scope_id") == n.FieldMask.end()) continue;
      auto it = n.Fields.find("scope_id");
      EXPECT_TRUE(it != n.Fields.end() && it->second.integer().has_value()) << "node " << n.ID;
    }
    // Relations by kind, source, target domain, target id as text.
    for (std::size_t i = 1; i < doc.Relations.size(); ++i) {
      const auto& a = doc.Relations[i - 1];
      const auto& b = doc.Relations[i];
      // Target ids are compared as text, so "10" sorts before "9". Equal neighbours pass here,
      // unlike in the contract references, where the order is strict.
      EXPECT_LE(std::tie(a.Kind, a.From, a.To.Domain, a.To.ID), std::tie(b.Kind, b.From, b.To.Domain, b.To.ID))
          << "relation " << i;
    }

    // The function is named and has its two parameters; the call's callee
    // resolves to the function's binding; the sum reads both parameters.
    ProgramShape s = Shape(doc, lang);
    ASSERT_NE(s.function, nullptr) << "no function named add";
    ASSERT_NE(s.call, nullptr) << "no call of add";
    ASSERT_NE(s.sum, nullptr) << "no a + b";
    EXPECT_EQ(Names(s, RefIDs(*s.function, "parameters")), ParamNames(lang));
    EXPECT_EQ(RefIDs(*s.call, "arguments").size(), 2u);
    for (int64_t arg : RefIDs(*s.call, "arguments")) {
      // The presence check has to come before the lookup, because operator[] would insert a null
      // pointer for an unknown id and the next line would dereference it.
      ASSERT_TRUE(s.by_id.count(arg)) << arg;
      EXPECT_EQ(s.by_id[arg]->StructuralKind, "LiteralExpr");
    }
    // The callee's name resolves to the binding the function declares, or
    // (R) the binding of the assignment that holds the function.
    std::vector<std::string> resolved = Targets(doc, "name.resolves", *RefID(s.call->Fields.at("callee")));
    ASSERT_EQ(resolved.size(), 1u);
    std::vector<int64_t> declarers;
    for (const UniversalASTRelation& rel : doc.Relations) {
      // The target is written in the same domain-and-id form that Targets uses, so the two texts
      // can be compared directly. Exactly one node may declare the binding that the callee
      // resolves to.
      if (rel.Kind == "binding.declares" && rel.To.Domain + ":" + rel.To.ID == resolved[0]) declarers.push_back(rel.From);
    }
    ASSERT_EQ(declarers.size(), 1u);
    // If the function node declares the binding itself, the link is complete. Otherwise the
    // declarer must be an assignment to the function's name whose value is that same function
    // node.
    if (declarers[0] != s.function->ID) {
      EXPECT_EQ(s.by_id[declarers[0]]->StructuralKind, "AssignStmt");
      EXPECT_EQ(FieldText(*s.by_id[declarers[0]], "name"), AddName(lang));
      // The canonicaliser route names the role "value", the native Go
      // frontend (a projected statement document) "expression".
      EXPECT_EQ(TargetOfRole(doc, declarers[0], lang == "go" ? "expression" : "value"), s.function->ID);
    }
    std::vector<std::string> operands;
    for (const json::Value& o : s.sum->Fields.at("operands").items()) {
      auto id = RefID(o);
      ASSERT_TRUE(id.has_value());
      // Each operand becomes its role and the name it reads, which checks side and variable
      // together: "left=a" and "right=b", or for Go "left=native_var_0" and "right=native_var_1".
      operands.push_back(Text(o.Find("role")) + "=" + FieldText(*s.by_id[*id], "name"));
    }
    EXPECT_EQ(operands, (std::vector<std::string>{"left=" + ParamNames(lang)[0], "right=" + ParamNames(lang)[1]}));

    ExpectContractTable(doc, s, lang);
  }
}

// The document of "semantic-document" and both documents of
// "semantic-snapshot" are the same canonical UAST, contract table included,
// as the program "semantic" answers with.
TEST_F(CrossprobeFrontends, DocumentsCarryTheSameContractTable) {
  // Each mode is a separate run of the binary, so the equalities below also require that separate
  // runs give the same document for the same source.
  auto semantic = RunAll("semantic");
  auto document = RunAll("semantic-document");
  auto snapshot = RunAll("semantic-snapshot");
  for (const LanguageProgram& p : Programs()) {
    const std::string lang = p.language;
    SCOPED_TRACE(lang);
    ASSERT_EQ(document[lang].Find("error"), nullptr) << Text(document[lang].Find("error"));
    ASSERT_EQ(snapshot[lang].Find("error"), nullptr) << Text(snapshot[lang].Find("error"));
    const std::string code = Text(document[lang].Find("code"));
    EXPECT_EQ(code.find('\n'), std::string::npos);
    // Canonical text is a fixed point: putting it into canonical form again must give the same
    // bytes. That lets the snapshot's two documents be compared as plain strings below.
    auto canonical = json::CanonicalJSONBytes(code);
    ASSERT_TRUE(canonical.ok());
    EXPECT_EQ(*canonical, code) << "the document is written in canonical form";
    EXPECT_EQ(Text(snapshot[lang].Find("semantic_json")), code);
    EXPECT_EQ(Text(snapshot[lang].Find("uast_json")), code);

    UniversalASTDocument from_program = Decode(*semantic[lang].Find("semantic")->Find("universal_ast"), lang);
    UniversalASTDocument written = DecodeText(code, lang);
    // The tables are compared in their marshalled form. One side was decoded from the object
    // nested in the "semantic" response and the other from the document's text, so this shows that
    // both ways of delivery carry the same contracts.
    EXPECT_EQ(*json::Marshal(written.ContractTable), *json::Marshal(from_program.ContractTable));
    EXPECT_EQ(*json::Marshal(written.ContractRefs), *json::Marshal(from_program.ContractRefs));
    EXPECT_EQ(written.ContractSchema, "quillmorph.semantic-contracts.v2");
    ProgramShape s = Shape(written, lang);
    ExpectContractTable(written, s, lang);
  }
}

// The facts of the Part's groups each node kind of the test programs calls for.
const std::vector<std::string> kCallFacts = {"callable_signature",       "function_value_signature",
                                             "receiver_contract",        "multiple_results",
                                             "external_symbol_identity", "calling_convention",
                                             "argument_passing"};
// The audit test appends these to the call facts for the function node, while the call node must
// have the call facts alone. The order of the entries matters, because the lists are compared as
// vectors.
const std::vector<std::string> kBindingFacts = {"ownership_borrowing", "lifetime_cleanup", "dispatch"};
const std::vector<std::string> kNumericFacts = {"width_signedness", "overflow_policy"};

TEST_F(CrossprobeFrontends, SnapshotAuditsEveryLanguage) {
  auto snapshot = RunAll("semantic-snapshot");
  // The order is part of the check: the demand rows must repeat these consumers in this sequence
  // for each provenance row.
  const std::vector<std::string> consumers = {"direct-native",    "llvm",
                                              "machine-native",   "generic-executor",
                                              "target-projection", "module-linker-resolver"};
  for (const LanguageProgram& p : Programs()) {
    const std::string lang = p.language;
    SCOPED_TRACE(lang);
    const json::Value& r = snapshot[lang];
    ASSERT_EQ(r.Find("error"), nullptr) << Text(r.Find("error"));
    UniversalASTDocument doc = DecodeText(Text(r.Find("uast_json")), lang);
    ProgramShape s = Shape(doc, lang);
    ASSERT_NE(s.function, nullptr);
    ASSERT_NE(s.call, nullptr);
    ASSERT_NE(s.sum, nullptr);

    const json::Value* provenance = r.Find("fact_provenance");
    const json::Value* demands = r.Find("fact_demands");
    ASSERT_TRUE(provenance != nullptr && provenance->is_array());
    ASSERT_TRUE(demands != nullptr && demands->is_array());
    ASSERT_FALSE(provenance->items().empty());

    // Provenance: node order, each row naming the node's stored kind; the
    // facts of a node in group order.
    std::map<int64_t, std::vector<std::string>> facts;
    std::map<int64_t, std::map<std::string, std::string>> evidence;
    int64_t last = -1;
    std::vector<int64_t> order;
    for (const json::Value& row : provenance->items()) {
      const int64_t node = row.Find("node")->integer().value_or(-1);
      ASSERT_TRUE(s.by_id.count(node)) << node;
      // A node is added each time the row's node changes. Rows for nodes 3, 3, 5, 3 would give 3,
      // 5, 3, while the list taken from the document holds each node once, so a node whose rows
      // are split up fails the comparison below.
      if (node != last) order.push_back(node);
      last = node;
      EXPECT_EQ(Text(row.Find("operation")), s.by_id[node]->StructuralKind);
      EXPECT_TRUE(row.Find("reachable")->bool_value());
      const std::string source = Text(row.Find("source_of_fact"));
      EXPECT_TRUE(source == "UAST_EXPLICIT" || source == "UAST_DERIVED") << source;
      EXPECT_TRUE(row.Find("resolved")->bool_value());
      facts[node].push_back(Text(row.Find("fact")));
      // Source and evidence are joined with a space so that one comparison covers both, as in
      // "UAST_EXPLICIT node.fields.parameters".
      evidence[node][Text(row.Find("fact"))] = source + " " + Text(row.Find("evidence"));
    }
    std::vector<int64_t> in_document;
    for (const UniversalASTNode& n : doc.Nodes) {
      if (facts.count(n.ID)) in_document.push_back(n.ID);
    }
    EXPECT_EQ(order, in_document) << "rows follow the node order, one run per node";

    // The function node has the seven call facts followed by the three binding facts, ten in all
    // and in that order.
    std::vector<std::string> function_facts = kCallFacts;
    function_facts.insert(function_facts.end(), kBindingFacts.begin(), kBindingFacts.end());
    EXPECT_EQ(facts[s.function->ID], function_facts);
    EXPECT_EQ(facts[s.call->ID], kCallFacts);
    EXPECT_EQ(facts[s.sum->ID], kNumericFacts);
    EXPECT_EQ(evidence[s.function->ID]["argument_passing"], "UAST_EXPLICIT node.fields.parameters");
    EXPECT_EQ(evidence[s.call->ID]["argument_passing"], "UAST_EXPLICIT node.fields.arguments");
    for (const UniversalASTNode& n : doc.Nodes) {
      if (n.StructuralKind == "ReturnStmt" || n.StructuralKind == "SymbolRef" || n.StructuralKind == "AssignStmt") {
        EXPECT_EQ(facts.count(n.ID), 0u) << n.StructuralKind << " calls for no fact";
      }
    }

    // Demands: six per provenance row, consumers in order, the row copied.
    ASSERT_EQ(demands->items().size(), provenance->items().size() * consumers.size());
    for (std::size_t i = 0; i < demands->items().size(); ++i) {
      const json::Value& d = demands->items()[i];
      // Division picks the provenance row and the remainder the consumer. With six consumers,
      // demand 13 belongs to row 2 (13 / 6) and to consumer 1 (13 % 6), "llvm". The size check
      // above keeps the row index in range.
      const json::Value& row = provenance->items()[i / consumers.size()];
      const std::string& consumer = consumers[i % consumers.size()];
      ASSERT_EQ(Text(d.Find("consumer")), consumer) << i;
      EXPECT_EQ(*d.Find("node"), *row.Find("node")) << i;
      EXPECT_EQ(*d.Find("operation"), *row.Find("operation")) << i;
      EXPECT_EQ(*d.Find("requested_fact"), *row.Find("fact")) << i;
      EXPECT_EQ(*d.Find("source_of_fact"), *row.Find("source_of_fact")) << i;
      EXPECT_EQ(*d.Find("resolved"), *row.Find("resolved")) << i;
      EXPECT_EQ(*d.Find("reachable"), *row.Find("reachable")) << i;
      // Every consumer but the last requires each fact for code generation. The module linker
      // requires only the module's declaration identity, so "argument_passing" is required for
      // "llvm" and not for "module-linker-resolver".
      const bool required = consumer != "module-linker-resolver" || Text(row.Find("fact")) == "module_declaration_identity";
      EXPECT_EQ(d.Find("required_for_codegen")->bool_value(), required) << i;
    }
  }
}

// With a table bundle for the language, named by
// QUILLMORPH_EXECUTION_READY_DIR, the producer's events give the program and
// both metadata maps name the route and the bundle; without it the same
// text takes the canonicaliser route.
TEST_F(CrossprobeFrontends, TableBundleRoute) {
  const std::string bundle = testutil::RelabelledSumsBundle(dir_ / "bundle", "c");
  const std::string batch = R"([{"id":"t","mode":"semantic","source":"c","code":"1 + 2 + 30"}])";
  // The same batch runs twice and only the environment differs, so a difference in the route comes
  // from the bundle. The operators and numbers must be the same both times.
  for (bool with_bundle : {true, false}) {
    SCOPED_TRACE(with_bundle ? "with the bundle" : "without it");
    testutil::CrossprobeResult r =
        Run(batch, with_bundle ? "QUILLMORPH_EXECUTION_READY_DIR='" + bundle + "'" : std::string());
    ASSERT_EQ(r.status, 0) << r.err;
    auto parsed = json::Parse(r.out);
    ASSERT_TRUE(parsed.ok() && parsed->is_array() && parsed->items().size() == 1u) << r.out;
    const json::Value& response = parsed->items()[0];
    ASSERT_EQ(response.Find("error"), nullptr) << r.out;
    const json::Value* program = response.Find("semantic");
    ASSERT_NE(program, nullptr);
    UniversalASTDocument doc = Decode(*program->Find("universal_ast"), "c");
    EXPECT_EQ(*program->Find("metadata"), *program->Find("universal_ast")->Find("metadata"));
    std::vector<std::string> shape;
    for (const UniversalASTNode& n : doc.Nodes) {
      auto op = n.Fields.find("operation");
      if (op == n.Fields.end()) continue;
      // Operators and number texts go into one list, which is then sorted so that node order
      // doesn't matter: 1 + 2 + 30 gives "+", "+", "1", "2", "30". How the additions nest isn't
      // part of this check.
      if (Text(op->second.Find("operator")) != "<none>") shape.push_back(Text(op->second.Find("operator")));
      if (Text(op->second.Find("literal_kind")) == "number") shape.push_back(Text(op->second.Find("text")));
    }
    std::sort(shape.begin(), shape.end());
    EXPECT_EQ(shape, (std::vector<std::string>{"+", "+", "1", "2", "30"}));
    if (with_bundle) {
      EXPECT_EQ(doc.Metadata["frontend_route"], "TABLE_PLUS_GENERIC_PRODUCER");
      EXPECT_EQ(doc.Metadata["frontend_table_bundle_language"], "c");
      const std::string hash = doc.Metadata["frontend_table_bundle_hash"];
      EXPECT_EQ(hash.size(), 64u);
      EXPECT_EQ(hash.find_first_not_of("0123456789abcdef"), std::string::npos) << hash;
    } else {
      EXPECT_EQ(doc.Metadata["frontend_route"], "CANONICALIZE_ONLY");
      // count is used because operator[] would insert the key and couldn't tell a missing hash
      // from an empty one.
      EXPECT_EQ(doc.Metadata.count("frontend_table_bundle_hash"), 0u);
    }
  }
}

// The syntax tree of a document as one line: each node as its kind, its
// name, operator or literal text, then its syntax children in ordinal order
// as "role:(...)". Small documents only: the walk recurses.
std::string Outline(const UniversalASTDocument& doc, int64_t id = 0, int depth = 0) {
  const UniversalASTNode* node = nullptr;
  for (const UniversalASTNode& n : doc.Nodes) {
    if (n.ID == id) node = &n;
  }
  // An id without a node prints as "?", and so does anything more than 32 levels below the start.
  // The limit also ends the walk if the relations form a cycle.
  if (node == nullptr || depth > 32) return "?";
  std::string out = FieldText(*node, "kind");
  if (!FieldText(*node, "name").empty()) out += " " + FieldText(*node, "name");
  auto op = node->Fields.find("operation");
  if (op != node->Fields.end()) {
    if (Text(op->second.Find("operator")) != "<none>") out += " " + Text(op->second.Find("operator"));
    if (Text(op->second.Find("literal_kind")) != "<none>") out += " " + Text(op->second.Find("text"));
  }
  // The tuple's order is the sort order: ordinal first, then child id, and the role only if both
  // are equal. A child without an ordinal counts as 0, so several of them come out by id.
  std::vector<std::tuple<int64_t, int64_t, std::string>> children;
  for (const UniversalASTRelation& r : doc.Relations) {
    if (r.Kind != "syntax.child" || r.From != id || r.To.Domain != "node") continue;
    auto ordinal = r.Attributes.find("ordinal");
    auto role = r.Attributes.find("role");
    children.emplace_back(ordinal == r.Attributes.end() ? 0 : ordinal->second.integer().value_or(0),
                          std::stoll(r.To.ID), role == r.Attributes.end() ? "" : role->second.text());
  }
  std::sort(children.begin(), children.end());
  for (const auto& [ordinal, child, role] : children) {
    out += " " + role + ":(" + Outline(doc, child, depth + 1) + ")";
  }
  return out;
}

// A hand-made bundle for a small C-like language (assignments, arithmetic,
// comparisons, calls, blocks, if/else and while) named by
// QUILLMORPH_EXECUTION_READY_DIR: the producer's events give the program,
// statement by statement, with the bodies of the if and while in scopes of
// their own; without the bundle the same text takes the canonicaliser route.
// A second bundle of the same language gives comparisons and additions their
// operator through rules of their own (`comparison_operator: "<" | ...`):
// the program is the same.
TEST_F(CrossprobeFrontends, CStatementsThroughATableBundle) {
  // The statements cover the cases where the tree could go wrong: precedence in x * 2 + 3, an
  // empty block, an else-if chain, branches without braces and a call with two arguments.
  const std::string code =
      "x = 1;\n"
      "y = x * 2 + 3;\n"
      "if (x < y) { x = x + 1; print(x); } else { y = 0; }\n"
      "while (x < 10) { x = x + 1; }\n"
      "if (x == 1) { } else if (x > y) y = x - 1; else print(0, y / 2);\n"
      "print(x, y);\n";
  const std::string batch = R"([{"id":"t","mode":"semantic","source":"c","code":)" + json::Quoted(code) + "}]";
  // The empty name stands for the run without a bundle. The path built from it below is then not
  // used, and the run checks the route and the missing hash before it moves on, without comparing
  // the outline.
  for (const char* bundle_name : {"c_statements", "c_operator_rules", ""}) {
    const bool with_bundle = *bundle_name != '\0';
    SCOPED_TRACE(with_bundle ? bundle_name : "without a bundle");
    const std::string bundle = std::string(QM_SOURCE_DIR) + "/tests/matrixir/bundles/" + bundle_name;
    testutil::CrossprobeResult r =
        Run(batch, with_bundle ? "QUILLMORPH_EXECUTION_READY_DIR='" + bundle + "'" : std::string());
    ASSERT_EQ(r.status, 0) << r.err;
    auto parsed = json::Parse(r.out);
    ASSERT_TRUE(parsed.ok() && parsed->is_array() && parsed->items().size() == 1u) << r.out;
    const json::Value& response = parsed->items()[0];
    ASSERT_EQ(response.Find("error"), nullptr) << r.out;
    const json::Value* program = response.Find("semantic");
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(*program->Find("metadata"), *program->Find("universal_ast")->Find("metadata"));
    UniversalASTDocument doc = Decode(*program->Find("universal_ast"), "c");
    if (!with_bundle) {
      EXPECT_EQ(doc.Metadata["frontend_route"], "CANONICALIZE_ONLY");
      EXPECT_EQ(doc.Metadata.count("frontend_table_bundle_hash"), 0u);
      continue;
    }
    EXPECT_EQ(doc.Metadata["frontend_route"], "TABLE_PLUS_GENERIC_PRODUCER");
    EXPECT_EQ(doc.Metadata["frontend_table_bundle_language"], "c");
    // The expected hash is computed in the test process from the same directory, so the binary and
    // the library function have to agree and no fixed hash needs updating when a bundle changes.
    auto expected_hash = matrixir::inspectExecutionReadyBundle(bundle);
    ASSERT_TRUE(expected_hash.ok()) << expected_hash.error().Text();
    EXPECT_EQ(doc.Metadata["frontend_table_bundle_hash"], expected_hash->Hash);
    // Both bundles must give this one outline. The product is the left operand of the sum, as in
    // (binary + left:(binary * ...) right:(literal 3)). A branch without braces is still wrapped
    // in a block, the empty one is a bare block, and the chained if sits directly under "else".
    EXPECT_EQ(Outline(doc),
              "block"
              " statement:(assign x target:(identifier x) value:(literal 1))"
              " statement:(assign y target:(identifier y)"
              " value:(binary + left:(binary * left:(identifier x) right:(literal 2)) right:(literal 3)))"
              " statement:(if condition:(binary < left:(identifier x) right:(identifier y))"
              " else:(block statement:(assign y target:(identifier y) value:(literal 0)))"
              " then:(block statement:(assign x target:(identifier x)"
              " value:(binary + left:(identifier x) right:(literal 1)))"
              " statement:(call value:(identifier print) argument:(identifier x))))"
              " statement:(while condition:(binary < left:(identifier x) right:(literal 10))"
              " body:(block statement:(assign x target:(identifier x)"
              " value:(binary + left:(identifier x) right:(literal 1)))))"
              " statement:(if condition:(binary == left:(identifier x) right:(literal 1))"
              " else:(if condition:(binary > left:(identifier x) right:(identifier y))"
              " else:(block statement:(call value:(identifier print) argument:(literal 0)"
              " argument:(binary / left:(identifier y) right:(literal 2))))"
              " then:(block statement:(assign y target:(identifier y)"
              " value:(binary - left:(identifier x) right:(literal 1)))))"
              " then:(block))"
              " statement:(call value:(identifier print) argument:(identifier x) argument:(identifier y))");
  }
}

// A source the frontend refuses answers with the frontend's error alone in
// every mode built on a parsed program.
TEST_F(CrossprobeFrontends, RefusedSourceAnswersWithTheFrontendError) {
  std::string batch = "[";
  for (const char* mode : {"semantic", "semantic-document", "semantic-snapshot", "canonical", "function-flow"}) {
    if (batch.size() > 1) batch += ",";
    // The brace is the character at offset 13, counted from 0, in "fun f(a: Int {", and this is
    // the position that the expected error gives. A change to the source text shifts it.
    batch += R"({"id":")" + std::string(mode) + R"(","mode":")" + mode + R"(","source":"kotlin","code":"fun f(a: Int {"})";
  }
  testutil::CrossprobeResult r = Run(batch + "]");
  // A refused source is an answer to its request and not a failure of the run, so the exit status
  // is still 0. The whole output is then compared, which also rules out extra members and fixes
  // the order of the answers.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            R"([{"id":"semantic","error":"unclosed delimiter \"{\" at 13"},)"
            R"({"id":"semantic-document","error":"unclosed delimiter \"{\" at 13"},)"
            R"({"id":"semantic-snapshot","error":"unclosed delimiter \"{\" at 13"},)"
            R"({"id":"canonical","error":"unclosed delimiter \"{\" at 13"},)"
            R"({"id":"function-flow","error":"unclosed delimiter \"{\" at 13"}])"
            "\n");
}

}  // namespace
}  // namespace qm
