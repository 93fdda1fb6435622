/*
 * Builds, takes apart and prints layout trees, and joins or sorts lists of texts for target
 * emission. A Doc holds a shared pointer to one node, so copying a tree only shares it. Both the
 * destructor and the formatter walk with a stack on the heap, which keeps very deep trees from
 * exhausting the call stack.
 */
#include "backend/codegen/assembly/layout.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <utility>

namespace qm {

// Defined here because the variant needs its alternatives complete, while the header declares the
// Doc class before DocConcat and DocIndent, which contain Docs themselves.
struct Doc::Node {
  std::variant<DocText, DocConcat, DocIndent, DocHardLine> value;
};

Doc::Doc(DocText text) : node_(std::make_shared<Node>(Node{std::move(text)})) {}
Doc::Doc(DocConcat concat) : node_(std::make_shared<Node>(Node{std::move(concat)})) {}
Doc::Doc(DocIndent indent) : node_(std::make_shared<Node>(Node{std::move(indent)})) {}
Doc::Doc(DocHardLine line) : node_(std::make_shared<Node>(Node{line})) {}

Doc::~Doc() {
  // Another owner keeps the node alive, so its children must stay untouched; the member's own
  // destructor then just drops this reference.
  if (node_ == nullptr || node_.use_count() != 1) return;
  std::vector<std::shared_ptr<Node>> pending;
  pending.push_back(std::move(node_));
  while (!pending.empty()) {
    std::shared_ptr<Node> node = std::move(pending.back());
    pending.pop_back();
    // A node still shared elsewhere only loses this reference.
    if (node.use_count() != 1) continue;
    // Moves the child's pointer out of a node about to die. The emptied Doc returns early from its
    // own destructor, so destroying the parent does not descend into the children.
    auto take = [&](Doc& child) {
      if (child.node_ != nullptr) pending.push_back(std::move(child.node_));
    };
    if (auto* c = std::get_if<DocConcat>(&node->value)) {
      for (Doc& part : c->Parts) take(part);
    } else if (auto* i = std::get_if<DocIndent>(&node->value)) {
      take(i->Body);
    }
  }
}

// These accessors give null (or false) both for an absent document and for one of another kind, so
// Format can try them in turn.
const DocText* Doc::text() const { return node_ ? std::get_if<DocText>(&node_->value) : nullptr; }
const DocConcat* Doc::concat() const { return node_ ? std::get_if<DocConcat>(&node_->value) : nullptr; }
const DocIndent* Doc::indent() const { return node_ ? std::get_if<DocIndent>(&node_->value) : nullptr; }
bool Doc::hardLine() const { return node_ && std::holds_alternative<DocHardLine>(node_->value); }

std::string UniversalFormatter::Format(const Doc& doc) const {
  const std::string_view newline = Newline.empty() ? std::string_view("\n") : std::string_view(Newline);
  std::string out;
  // An explicit stack of nodes still to print, each with the line prefix
  // it prints under (shared between siblings, extended by an indent).
  struct Frame {
    const Doc* doc;
    std::shared_ptr<const std::string> prefix;
  };
  auto empty = std::make_shared<const std::string>();
  std::vector<Frame> stack{{&doc, empty}};
  while (!stack.empty()) {
    Frame frame = std::move(stack.back());
    stack.pop_back();
    const Doc& d = *frame.doc;
    if (d.absent()) continue;
    if (const DocText* t = d.text()) {
      out += t->Text;
    } else if (const DocConcat* c = d.concat()) {
      // Pushed last to first, because the stack pops the latest entry and the parts must print in
      // their stored order.
      for (auto it = c->Parts.rbegin(); it != c->Parts.rend(); ++it) stack.push_back({&*it, frame.prefix});
    } else if (const DocIndent* i = d.indent()) {
      // The longer prefix shows only after the next hard line inside the body; text that continues
      // the current line is not indented.
      stack.push_back({&i->Body, std::make_shared<const std::string>(*frame.prefix + i->By)});
    } else if (d.hardLine()) {
      out += newline;
      out += *frame.prefix;
    }
  }
  return out;
}

std::string renderTargetHelpers(const std::vector<std::string>& raw) {
  // The views point into `raw`, which outlives the set, so the helper texts are compared without
  // being copied.
  std::set<std::string_view> taken;
  std::string out;
  for (const std::string& text : raw) {
    if (text.empty() || !taken.insert(text).second) continue;
    // A size above one means an earlier text has been written, so the separator goes only between
    // texts: "a", "", "a", "b" gives "a\nb".
    if (taken.size() > 1) out += '\n';
    out += text;
  }
  return out;
}

std::vector<std::string> uniqueSorted(const std::vector<std::string>& values) {
  std::set<std::string> distinct(values.begin(), values.end());
  return std::vector<std::string>(distinct.begin(), distinct.end());
}

}  // namespace qm
