// Reading back a quoted literal: the text between double quotes or
// apostrophes with backslash escapes, as the R subset and the generated R
// text write string constants.
#pragma once

#include <string>
#include <string_view>

namespace qm {

// The decoded body of a double-quoted literal (without its quotes) into
// `out`: the escapes \a \b \f \n \r \t \v \\ \", three octal digits,
// \x with two and \u / \U with four / eight hexadecimal digits. False on a
// bad escape or an unescaped double quote.
bool decodeEscapes(std::string_view s, std::string& out);

// A text of at least two bytes that begins and ends with the same quote
// (double quote or apostrophe) has its inner part, with every double quote
// that no backslash escapes given one, decoded as a double-quoted literal;
// when that fails, or the text is not so quoted, it comes back unchanged.
// Never fails.
std::string unquote(std::string_view s);

}  // namespace qm
