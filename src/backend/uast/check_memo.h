// The memo of the whole-document check (backend/uast/validate.cpp) and the
// way a stage turns it off.
#pragma once

namespace qm {

// The check remembers the documents that passed it lately (by a digest of
// their content) and passes one of them again without checking; making the
// digest costs about half a check. While an object of this class lives on a
// thread, the check there neither looks a document up nor remembers it: for
// a stage that builds a document and changes it between its checks, where
// no state is checked twice and every digest would be thrown away.
class UniversalASTCheckMemoPause {
 public:
  UniversalASTCheckMemoPause();
  ~UniversalASTCheckMemoPause();
  UniversalASTCheckMemoPause(const UniversalASTCheckMemoPause&) = delete;
  UniversalASTCheckMemoPause& operator=(const UniversalASTCheckMemoPause&) = delete;
};

}  // namespace qm
