// R's print shows a text as it would be written in R source, inside its
// quotes: a double quote and a backslash get a backslash before them, the
// control characters are written as escapes (\n, \t, \r, \a, \b, \f, \v,
// \001 for the others) and every other character as it is. The targets
// print a text without its quotes; an R program's print of a string
// constant writes its characters as R shows them.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The characters R's print shows between the quotes of the text `text`.
std::string rPrintedText(std::string_view text);

}  // namespace qm
