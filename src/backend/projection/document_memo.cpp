#include "backend/projection/document_memo.h"

#include <deque>
#include <optional>
#include <string>

#include "support/hash.h"
#include "support/json.h"

namespace qm {

namespace {

struct Entry {
  std::string work;  // the check's name, or "graph"
  const UniversalASTDocument* document;
  const UniversalASTNode* nodes;  // where the node list was when the entry was made
  size_t count;
  std::string form;  // SHA-256 of the document's JSON form after the work
  std::shared_ptr<const uastExecutionGraph> graph;
};

// Enough for a program and the programs its intermediate routes parse.
constexpr size_t kEntries = 16;
// Larger documents are checked and indexed every time: the memo is for the
// many small programs of a batch and keeps no large graph alive.
constexpr size_t kLargestDocument = 20000;

std::deque<Entry>& entries() {
  thread_local std::deque<Entry> memo;
  return memo;
}

std::optional<std::string> formOf(const UniversalASTDocument& document) {
  if (document.Nodes.size() > kLargestDocument) return std::nullopt;
  auto form = json::Marshal(document);
  if (!form.ok()) return std::nullopt;
  return Sha256Hex(*form);
}

// The entry of `work` for the document as it is now, moved to the newest
// place, or null. The JSON form is made only when an entry for the same
// document and node list exists.
const Entry* lookup(std::string_view work, const UniversalASTDocument& document) {
  std::deque<Entry>& memo = entries();
  std::optional<std::string> form;
  for (auto it = memo.begin(); it != memo.end(); ++it) {
    if (it->work != work || it->document != &document || it->nodes != document.Nodes.data() ||
        it->count != document.Nodes.size()) {
      continue;
    }
    if (!form) form = formOf(document);
    if (!form || *form != it->form) continue;
    Entry hit = std::move(*it);
    memo.erase(it);
    memo.push_back(std::move(hit));
    return &memo.back();
  }
  return nullptr;
}

void remember(std::string_view work, const UniversalASTDocument& document, std::shared_ptr<const uastExecutionGraph> graph) {
  std::optional<std::string> form = formOf(document);
  if (!form) return;
  std::deque<Entry>& memo = entries();
  for (auto it = memo.begin(); it != memo.end();) {
    it = (it->work == work && it->document == &document) ? memo.erase(it) : it + 1;
  }
  if (memo.size() >= kEntries) memo.pop_front();
  memo.push_back(Entry{std::string(work), &document, document.Nodes.data(), document.Nodes.size(), std::move(*form),
                       std::move(graph)});
}

}  // namespace

Error validateOnce(UniversalASTDocument* document, std::string_view check, const std::function<Error()>& validate) {
  if (document == nullptr) return validate();
  if (lookup(check, *document) != nullptr) return Error();
  QM_TRY(validate());
  remember(check, *document, nullptr);
  return Error();
}

Result<std::shared_ptr<const uastExecutionGraph>> sharedExecutionGraph(UniversalASTDocument* document) {
  if (document != nullptr) {
    if (const Entry* entry = lookup("graph", *document)) return entry->graph;
  }
  QM_TRY_ASSIGN(std::unique_ptr<uastExecutionGraph> built, newUASTExecutionGraph(document));
  std::shared_ptr<const uastExecutionGraph> graph(std::move(built));
  if (document != nullptr) remember("graph", *document, graph);
  return graph;
}

}  // namespace qm
