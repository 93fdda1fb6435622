/*
 * Turns a parse tree into frontend facts in one depth-first walk and hands them to the canonical
 * pipeline, which builds the document. Tables joined from CSV files map a node's parser state and
 * symbol id to a producer class, and that class to a structural kind. A node is added when the
 * walk enters it and its relation to the parent when the walk leaves it, both driven by one
 * explicit stack. The facts header is written last, before the pipeline runs.
 */
#include "backend/frontend/parse_node_projection.h"

#include <fstream>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "backend/frontend/canonical_pipeline.h"
#include "backend/frontend/frontend_facts.h"
#include "backend/frontend/matrix_facts.h"
#include "backend/uast/construct.h"
#include "backend/uast/default_facets.h"
#include "backend/uast/field_put.h"
#include "backend/uast/node_reference.h"
#include "support/csv.h"
#include "support/unicode.h"

namespace qm {

namespace {

constexpr const char* kKernelFile = "matrices/REAL_TS_MATRIX/15_construct_true_parser_kernel.csv";
constexpr const char* kSymbolsFile = "matrices/REAL_TS_MATRIX/execution_ready/symbols.csv";
constexpr const char* kProducerSpecFile = "matrices/frontend_closure/producer_spec/producer_spec.csv";

// Every record after the first, up to the first one the reader cannot
// read; nothing when the file cannot be opened.
std::vector<csv::Record> readRecords(const char* path) {
  std::vector<csv::Record> out;
  std::ifstream in(path, std::ios::binary);
  if (!in) return out;
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  bool first = true;
  (void)csv::Scan(all, csv::Options{}, [&](csv::Record& record) -> Error {
    if (first) {
      first = false;
      return {};
    }
    out.push_back(std::move(record));
    return {};
  });
  return out;
}

// Cuts at each ';' and keeps empty parts: "a;;b" gives "a", "", "b", and an empty text gives one
// empty string, which is why the registry loader tests states for emptiness.
std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (true) {
    std::size_t at = text.find(';', start);
    out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
    if (at == std::string::npos) break;
    start = at + 1;
  }
  return out;
}

}  // namespace

parseProducerRegistry loadParseProducerRegistry() {
  parseProducerRegistry registry;
  const std::vector<csv::Record> kernel = readRecords(kKernelFile);
  // Symbols only serve to resolve names in kernel records, so without such records that file is
  // not opened.
  if (!kernel.empty()) {
    // The symbols file is read once: language -> symbol name -> id (a later
    // record replaces an earlier one).
    std::unordered_map<std::string, std::unordered_map<std::string, std::string>> symbols;
    for (const csv::Record& r : readRecords(kSymbolsFile)) {
      if (r.size() >= 3) symbols[r[0]][r[2]] = r[1];
    }
    for (const csv::Record& r : kernel) {
      // Column 16 is the highest one read below, so a shorter record is skipped whole.
      if (r.size() < 17) continue;
      const std::string& language = r[0];
      const std::string& producer = r[16];
      const std::vector<std::string> states = split(r[12]);
      for (const std::string& s : states) {
        // A later record with the same language and state replaces the producer, so this map alone
        // cannot tell apart records that share a state; the state-and-symbol map can.
        if (!s.empty()) registry.byState[language + ":" + s] = producer;
      }
      auto table = symbols.find(language);
      // The state entries written above remain, so a language without symbols still resolves by
      // state alone.
      if (table == symbols.end()) continue;
      const std::vector<std::string> names = split(r[13]);
      for (const std::string& s : states) {
        if (s.empty()) continue;
        // Pairs each state with each name: states "3;4" and names "a;b" give up to four keys. The
        // key holds the symbol's id, not its name, because parse nodes carry only the id.
        for (const std::string& name : names) {
          auto id = table->second.find(name);
          if (id != table->second.end()) registry.byStateSymbol[language + ":" + s + ":" + id->second] = producer;
        }
      }
    }
  }
  for (const csv::Record& r : readRecords(kProducerSpecFile)) {
    if (r.size() < 8) continue;
    const std::string& kinds = r[3];
    // Keeps the first kind of the list: "IfStmt;LoopStmt" gives "IfStmt". Without a ';' the search
    // yields npos and substr takes the whole text.
    registry.structure[r[0] + ":" + r[7]] = kinds.substr(0, kinds.find(';'));
  }
  return registry;
}

std::string projectedNodeKind(std::string_view structuralKind) {
  static const std::unordered_map<std::string_view, std::string_view> kKinds = {
      {"Scope", "block"},          {"OperationExpr", "expression"}, {"IfStmt", "if"},
      {"LoopStmt", "while"},       {"ForEachStmt", "for"},          {"CallExpr", "call"},
      {"IndexExpr", "index"},      {"SliceExpr", "slice"},          {"TupleExpr", "tuple"},
      {"Deref", "deref"},          {"AssignStmt", "assign"},        {"ModuleDecl", "module"},
      {"ReturnStmt", "return"},    {"ClosureExpr", "function"},     {"MemberAccessExpr", "member"},
      {"LiteralExpr", "literal"},  {"AddressOf", "address"},        {"BindingPattern", "binding"},
      {"AggregateExpr", "aggregate"}, {"TryStmt", "exception"},     {"SymbolRef", "identifier"},
      {"ReflectionOp", "reflection"}, {"ConcurrencyOp", "concurrency"},
  };
  auto it = kKinds.find(structuralKind);
  return it == kKinds.end() ? unicode::ToLower(structuralKind) : std::string(it->second);
}

Result<UniversalASTDocument> BuildCanonicalUniversalASTFromParseNode(std::string_view language,
                                                                     const matrixir::ParseNode* root) {
  if (root == nullptr) return Error::New("nil parse root");
  const parseProducerRegistry registry = loadParseProducerRegistry();
  const std::string lang(language);
  // A missing key gives an empty string, which the callers below read as "no entry".
  auto lookup = [](const std::map<std::string, std::string>& map, const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? std::string() : it->second;
  };

  FrontendFactsBuilder builder;
  int64_t next = 0;
  // Enters a parse node: gives it the next id, makes its node and its source
  // fact. The parent's id is -1 for the root.
  auto enter = [&](const matrixir::ParseNode& n, int64_t parent) -> Result<int64_t> {
    const int64_t id = next++;
    const std::string state = lang + ":" + std::to_string(n.ParserState);
    // The more specific key goes first: state 12 with symbol 7 tries "language:12:7", then falls
    // back to "language:12".
    std::string producer = lookup(registry.byStateSymbol, state + ":" + std::to_string(n.SymbolID));
    if (producer.empty()) producer = lookup(registry.byState, state);
    std::string structural = "OperationExpr";
    if (!producer.empty()) {
      std::string mapped = lookup(registry.structure, lang + ":" + producer);
      if (!mapped.empty()) structural = std::move(mapped);
    }
    // Comes after the lookup so that the root is a scope whatever its state maps to, and before
    // the facets, mask and kind, which derive from this value.
    if (parent < 0) structural = "Scope";
    UniversalASTNode node;
    node.ID = id;
    node.StructuralKind = structural;
    node.SemanticFacets = defaultUniversalFacets(structural);
    QM_TRY_ASSIGN(node.FieldMask, universalFieldMask(node));
    QM_TRY(putValue(node, "id", json::Value::Int(id)));
    // The pipeline reads every node's semantic kind: the construct the
    // structural kind stands for.
    QM_TRY(putValue(node, "kind", json::Value::String(projectedNodeKind(structural))));
    QM_TRY(putValue(node, "symbol_id", json::Value::Int(n.SymbolID)));
    QM_TRY(putValue(node, "production_id", json::Value::Int(n.ProductionID)));
    // A negative start means the node has no span: it then gets neither a Source nor a source
    // fact.
    if (n.Start >= 0) {
      SemanticSourceSpan span;
      // No file name is passed to this function, so the language name fills the field.
      span.File = lang;
      span.StartOffset = n.Start;
      span.EndOffset = n.End;
      node.Source = std::make_shared<SemanticSourceSpan>(span);
      builder.AddSource({id, span});
    }
    builder.AddNode(std::move(node));
    return id;
  };

  // `next` is the index of the child to visit next; while a child's subtree is being walked it
  // already stands one past that child.
  struct Frame {
    const matrixir::ParseNode* node;
    int64_t id;
    std::size_t next;
  };
  std::vector<Frame> stack;
  QM_TRY_ASSIGN(int64_t rootID, enter(*root, -1));
  stack.push_back({root, rootID, 0});
  while (!stack.empty()) {
    // This reference points into the vector, and push_back may move the elements, so `top` must
    // not be used after the push below.
    Frame& top = stack.back();
    if (top.next < top.node->Children.size()) {
      const matrixir::ParseNode* child = top.node->Children[top.next].get();
      ++top.next;
      // A null child gets no id but still uses up its position: children {a, null, b} give the
      // ordinals 0 and 2.
      if (child == nullptr) continue;
      QM_TRY_ASSIGN(int64_t id, enter(*child, top.id));
      stack.push_back({child, id, 0});
      continue;
    }
    // Copied, because pop_back destroys the frame while its id is still needed for the relation.
    const Frame done = top;
    stack.pop_back();
    // The root has no parent, so it ends the walk without a relation.
    if (stack.empty()) break;
    // The child's relation follows its whole subtree.
    const Frame& parent = stack.back();
    FrontendRelationFact r;
    r.Kind = "syntax.child";
    r.From = parent.id;
    r.To = nodeReference(done.id);
    r.Role = "child";
    // The parent's `next` was advanced before the child was entered: for the third child it is 3,
    // so the ordinal is 2.
    r.Ordinal = static_cast<int64_t>(parent.next - 1);
    r.Attributes["role"] = json::Value::String("child");
    r.Attributes["ordinal"] = json::Value::Int(r.Ordinal);
    builder.AddRelation(std::move(r));
  }

  // The matrix frontend's header, not a bare "uast"/"eager"/"native"/0 one:
  // the pipeline's own check accepts only the facts and semantic-document
  // projections and wants the basis digest and the language facet, and the
  // program built from the document is emitted only under the tagged
  // binary64 value model with index base 1.
  QM_TRY_ASSIGN(UniversalASTDocument header, NewUniversalASTDocument(language));
  writeMatrixFactsHeader(header, language, builder.Facts);
  // Has to follow the header call, which sets the metadata "frontend" to the structured matrix
  // facts' label; clearing earlier would leave that label on facts that were not made from
  // semantic events.
  builder.Facts.Metadata.clear();
  return BuildCanonicalUniversalASTFromFrontendFacts(builder.Facts);
}

}  // namespace qm
