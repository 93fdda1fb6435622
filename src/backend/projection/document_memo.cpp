#include "backend/projection/document_memo.h"

#include <deque>
#include <optional>
#include <string>

#include "support/content_hash.h"
#include "support/json.h"

namespace qm {

namespace {

// A document's form as the memo keeps it: the 128-bit content hash of its
// JSON fingerprint (equal only where the JSON texts are equal, cheaper to
// make; a SHA-256 of a thousand-line program's fingerprint cost a tenth of
// its translation),
// written in one buffer per thread so that the many forms of a batch reuse
// its memory.
struct Form {
  std::string digest;

  bool operator==(const Form&) const = default;
};

struct Entry {
  std::string work;  // the check's name, or "graph"
  const UniversalASTDocument* document;
  const UniversalASTNode* nodes;  // where the node list was when the entry was made
  size_t count;
  Form form;  // the document's JSON form after the work
  std::shared_ptr<const uastExecutionGraph> graph;
};

// Enough for a program and the programs its intermediate routes parse.
constexpr size_t kEntries = 16;
// Larger documents are checked and indexed every time: the memo is for the
// many small programs of a batch and keeps no large graph alive.
constexpr size_t kLargestDocument = 20000;
// A fingerprint buffer grown past this by one large document is let go
// after use.
constexpr size_t kKeptBuffer = 4u << 20;
// The fingerprint goes to the hash in pieces of about this size.
constexpr size_t kDrainPiece = 256u << 10;

std::deque<Entry>& entries() {
  thread_local std::deque<Entry> memo;
  return memo;
}

std::optional<Form> formOf(const UniversalASTDocument& document) {
  if (document.Nodes.size() > kLargestDocument) return std::nullopt;
  thread_local std::string buffer;
  ContentHash128 hash;
  json::Writer writer = json::Writer::Fingerprint();
  writer.Reuse(std::move(buffer));
  // The hash takes the fingerprint a piece at a time: a large document's
  // whole fingerprint (tens of megabytes) is never held.
  writer.DrainTo([&hash](std::string_view piece) { hash.Update(piece); }, kDrainPiece);
  json::Encode(writer, document);
  const bool written = !std::move(writer).FinishInto(buffer);
  std::optional<Form> form;
  if (written) {
    hash.Update(buffer);
    form = Form{hash.Finish()};
  }
  if (buffer.capacity() > kKeptBuffer) std::string().swap(buffer);
  return form;
}

bool sameDocument(const Entry& entry, std::string_view work, const UniversalASTDocument& document) {
  return entry.work == work && entry.document == &document && entry.nodes == document.Nodes.data() &&
         entry.count == document.Nodes.size();
}

// The entry of `work` for the document as it is now, moved to the newest
// place, or null. The JSON form is made only when an entry for the same
// document and node list exists; `form` receives it then (it may already
// hold the document's form as it is now, which is used as it is).
const Entry* lookup(std::string_view work, const UniversalASTDocument& document, std::optional<Form>& form) {
  std::deque<Entry>& memo = entries();
  for (auto it = memo.begin(); it != memo.end(); ++it) {
    if (!sameDocument(*it, work, document)) continue;
    if (!form) form = formOf(document);
    if (!form || *form != it->form) continue;
    Entry hit = std::move(*it);
    memo.erase(it);
    memo.push_back(std::move(hit));
    return &memo.back();
  }
  return nullptr;
}

// Keeps `work` for the document under `form`, the document's form as it is
// now (made here when absent).
void remember(std::string_view work, const UniversalASTDocument& document, std::optional<Form>& form,
              std::shared_ptr<const uastExecutionGraph> graph) {
  if (!form) form = formOf(document);
  if (!form) return;
  std::deque<Entry>& memo = entries();
  for (auto it = memo.begin(); it != memo.end();) {
    it = (it->work == work && it->document == &document) ? memo.erase(it) : it + 1;
  }
  if (memo.size() >= kEntries) memo.pop_front();
  memo.push_back(Entry{std::string(work), &document, document.Nodes.data(), document.Nodes.size(), *form,
                       std::move(graph)});
}

// The graph of the document as it is now: the kept one, or a new one, which
// is kept. `form` is the document's form as it is now, if known; it is the
// form after the graph build on return.
Result<std::shared_ptr<const uastExecutionGraph>> graphOf(UniversalASTDocument* document,
                                                          std::optional<Form>& form) {
  if (const Entry* entry = lookup("graph", *document, form)) return entry->graph;
  QM_TRY_ASSIGN(std::unique_ptr<uastExecutionGraph> built, newUASTExecutionGraph(document));
  std::shared_ptr<const uastExecutionGraph> graph(std::move(built));
  form.reset();  // the build may complete the document
  remember("graph", *document, form, graph);
  return graph;
}

}  // namespace

Error validateOnce(UniversalASTDocument* document, std::string_view check, const std::function<Error()>& validate,
                   CheckedDocumentForm& checked) {
  checked = CheckedDocumentForm{};
  if (document == nullptr) return validate();
  std::optional<Form> form;
  if (lookup(check, *document, form) == nullptr) {
    QM_TRY(validate());
    form.reset();
    remember(check, *document, form, nullptr);
  }
  if (form) checked = CheckedDocumentForm{document, document->Nodes.data(), document->Nodes.size(), form->digest};
  return Error();
}

Error validateOnce(UniversalASTDocument* document, std::string_view check, const std::function<Error()>& validate) {
  CheckedDocumentForm checked;
  return validateOnce(document, check, validate, checked);
}

Error validateOnceThenGraph(UniversalASTDocument* document, std::string_view check,
                            const std::function<Error()>& validate,
                            const std::function<bool(const UniversalASTDocument&)>& wants_graph) {
  if (document == nullptr) {
    QM_TRY(validate());
    return Error();
  }
  std::optional<Form> form;
  if (lookup(check, *document, form) != nullptr) return Error();
  QM_TRY(validate());
  form.reset();
  if (wants_graph(*document)) {
    auto graph = graphOf(document, form);
    if (!graph.ok()) return graph.error();
  }
  // Nothing ran since the form was made (if it was): the check's entry
  // shares it.
  remember(check, *document, form, nullptr);
  return Error();
}

Result<std::shared_ptr<const uastExecutionGraph>> sharedExecutionGraph(UniversalASTDocument* document) {
  if (document == nullptr) {
    QM_TRY_ASSIGN(std::unique_ptr<uastExecutionGraph> built, newUASTExecutionGraph(document));
    return std::shared_ptr<const uastExecutionGraph>(std::move(built));
  }
  std::optional<Form> form;
  return graphOf(document, form);
}

Result<std::shared_ptr<const uastExecutionGraph>> sharedExecutionGraph(UniversalASTDocument* document,
                                                                       const CheckedDocumentForm& checked) {
  if (document == nullptr || checked.digest.empty() || checked.document != document ||
      checked.nodes != document->Nodes.data() || checked.count != document->Nodes.size()) {
    return sharedExecutionGraph(document);
  }
  std::optional<Form> form = Form{checked.digest};
  return graphOf(document, form);
}

}  // namespace qm
