// C's native vectors made at run time: R's sort, rev, toupper and tolower,
// and paste and paste0 element by element. C holds a vector written in the
// program (c(...) of numbers or of string constants) in an array of fixed
// length; a vector made at run time lives in a counted heap block of the
// same kind as a joined text (see native_text.h), which knows its size: the
// variable or the loop holding it releases it when it goes out of scope, a
// block of texts releasing the texts it holds too. Each function answers the
// C text and registers the helpers it calls.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/codegen/assembly/generation_state.h"

namespace qm {

// A vector operand: its C text, its element type ("double", "const char*"
// or, for an array the program writes, "bool"), and the C text of its count; an owned operand (a block a
// helper just made) has no count written (the helper measures its block)
// and is released by the call that takes it.
struct cVector {
  std::string text;
  std::string element;
  std::string count;
  bool owned = false;
};

// Whether `text` is a whole call of a helper that makes a vector block with
// one hold its taker adopts.
bool cOwnedVector(std::string_view text);

// The vector operand of the C text `text` whose elements are `element`: an
// owned block, a vector parameter or a name bound to a block (counted by
// cVectorCount), an array written in the program or a compound literal
// (counted by sizeof). No value when its count cannot be told.
std::optional<cVector> cVectorOperand(const targetGen& g, const std::string& text, const std::string& element);

// The declaration of `name` holding the owned vector block `text` of
// `element`s, released as the name goes out of scope; registers the name's
// count and element type in `g`.
std::string cVectorDeclaration(targetGen& g, const std::string& name, const std::string& text,
                               const std::string& element);

// sort (increasing, or decreasing) and rev of `v`: a fresh block.
std::string cSorted(targetGen& g, const cVector& v, bool decreasing);
std::string cReversed(targetGen& g, const cVector& v);

// toupper or tolower of the ASCII letters of one text (a fresh text that
// comes with a hold; `owned` releases the argument) or of every text of a
// vector of texts (a fresh block).
std::string cTextCase(targetGen& g, const std::string& text, bool owned, bool upper);
std::string cTextsCase(targetGen& g, const cVector& v, bool upper);

// One value of paste or paste0: a single value (a text, `owned` when it
// comes with a hold the join takes over, or a number) or a vector.
struct cPastePart {
  std::string text;
  bool isText = false;
  bool owned = false;
  std::optional<cVector> vector;
};

// paste (`sep` its separator) or paste0 (`sep` "\"\"") of `parts` element
// by element, R's way: as many elements as the longest vector (a single
// value counts one), each vector recycled, one of no elements standing for
// an empty text; every part of no elements gives none. A fresh block of
// texts, or, with `collapse` (the C text of the joining text), its texts
// joined into one text that comes with a hold.
std::string cPasteEach(targetGen& g, const std::string& sep, const std::vector<cPastePart>& parts,
                       const std::optional<std::string>& collapse);

}  // namespace qm
