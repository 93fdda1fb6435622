#include "backend/model/document.h"

namespace qm {

bool SemanticSourceSpan::Valid() const {
  if (StartOffset < 0 || EndOffset < StartOffset) return false;
  if (StartLine < 0 || EndLine < 0 || EndLine < StartLine) return false;
  if (StartColumn < 0 || EndColumn < 0) return false;
  if (StartLine == EndLine && EndColumn < StartColumn) return false;
  return true;
}

std::string SemanticTypeKey(const SemanticType& type) {
  auto text = json::Marshal(type);
  return text.ok() ? *text : std::string();
}

}  // namespace qm
