// Layout documents: trees of text, concatenation, indentation and hard line
// breaks that emission recipes build, and the formatter that prints them. A
// finished source produced as plain text travels as one text leaf. Also the
// two list utilities target emission reports with: the joined runtime helper
// texts of a generation and the sorted distinct values of a list.
#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace qm {

struct DocText;
struct DocConcat;
struct DocIndent;
struct DocHardLine {};

// A layout document: one of the four node kinds, or absent (prints nothing).
// Nodes are immutable values shared by reference; printing never changes
// them, and neither printing nor dropping a tree recurses.
class Doc {
 public:
  Doc() = default;  // absent
  Doc(DocText text);
  Doc(DocConcat concat);
  Doc(DocIndent indent);
  Doc(DocHardLine line);
  Doc(const Doc&) = default;
  Doc(Doc&&) noexcept = default;
  Doc& operator=(Doc other) noexcept {
    node_.swap(other.node_);
    return *this;
  }
  // Takes deep trees apart without recursion.
  ~Doc();

  bool absent() const { return node_ == nullptr; }
  const DocText* text() const;
  const DocConcat* concat() const;
  const DocIndent* indent() const;
  bool hardLine() const;

 private:
  struct Node;
  std::shared_ptr<Node> node_;  // never changed once built
};

struct DocText {
  std::string Text;
};

struct DocConcat {
  std::vector<Doc> Parts;
};

// The body with `By` appended to the line prefix.
struct DocIndent {
  std::string By;
  Doc Body;
};

// Prints a document. An empty `Newline` means "\n", an empty `Indent` four
// spaces; `Indent` is carried for callers, the printed indentation comes
// only from the documents' own `DocIndent` nodes.
struct UniversalFormatter {
  std::string Indent;
  std::string Newline;

  // Text leaves are copied byte for byte (line breaks inside them get no
  // prefix); a hard line writes the newline and then the current prefix.
  // Nesting depth is not limited: the walk keeps its own stack.
  std::string Format(const Doc& doc) const;
};

// The helper texts in first-seen order without empty texts and repeats,
// joined with "\n" (no newline after the last).
std::string renderTargetHelpers(const std::vector<std::string>& raw);

// Each distinct value once, ascending by byte order (the empty text too).
std::vector<std::string> uniqueSorted(const std::vector<std::string>& values);

}  // namespace qm
