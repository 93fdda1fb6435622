// Errors as values.
//
// An Error is either empty (no error) or a shared, immutable node holding the
// error's text and, optionally, the error it wraps (its cause). Custom error
// kinds derive from ErrorNode; `As<T>()` searches the chain from the
// outermost error inward and returns the first node of kind T.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace qm {

class Error;

class ErrorNode {
 public:
  ErrorNode() = default;
  ErrorNode(std::string text, std::shared_ptr<const ErrorNode> cause)
      : text_(std::move(text)), cause_(std::move(cause)) {}
  virtual ~ErrorNode() = default;

  // The full error text (a wrapping error's text already includes its cause's).
  virtual std::string Text() const { return text_; }
  // The wrapped error, or null.
  virtual std::shared_ptr<const ErrorNode> Cause() const { return cause_; }

 protected:
  std::string text_;
  std::shared_ptr<const ErrorNode> cause_;
};

class Error {
 public:
  Error() = default;
  explicit Error(std::shared_ptr<const ErrorNode> node) : node_(std::move(node)) {}

  // A plain error with this text and no cause.
  static Error New(std::string text);
  // An error with this text that keeps `cause` reachable in its chain.
  static Error Wrap(std::string text, Error cause);

  explicit operator bool() const { return node_ != nullptr; }
  bool ok() const { return node_ == nullptr; }

  // The error text; empty for no error.
  std::string Text() const { return node_ ? node_->Text() : std::string(); }
  // The wrapped error (empty when there is none).
  Error Cause() const { return node_ ? Error(node_->Cause()) : Error(); }

  const ErrorNode* node() const { return node_.get(); }
  const std::shared_ptr<const ErrorNode>& shared() const { return node_; }

  // The first error of kind T in the chain, outermost first; null if none.
  template <class T>
  const T* As() const {
    for (const ErrorNode* n = node_.get(); n != nullptr; n = n->Cause().get()) {
      if (auto* t = dynamic_cast<const T*>(n)) return t;
    }
    return nullptr;
  }

  // True when `target` is this error or any error in its chain (identity).
  bool Is(const Error& target) const;

 private:
  std::shared_ptr<const ErrorNode> node_;
};

}  // namespace qm
