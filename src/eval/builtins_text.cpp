// Built-ins on texts (pasting, substrings, regular expressions) and the
// output built-ins (print, cat, warning, stop).
#include <re2/re2.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "eval/builtin_call.h"
#include "eval/text.h"
#include "support/unicode.h"

namespace qm::eval {

namespace {

// Replacement with "$" group references: "$name", "${name}", "$1", "$$".
void expandReplacement(const RE2& re, std::string_view repl, const re2::StringPiece* groups, int ngroups,
                       std::string& out) {
  const auto& named = re.NamedCapturingGroups();
  auto groupText = [&](std::string_view name) -> std::string_view {
    // A name made only of digits is a group number; anything else is looked up among the named
    // groups.
    bool numeric = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
    int index = -1;
    if (numeric) {
      // Nine digits always fit an int, so atoi cannot overflow. Longer numbers could not be a real
      // group and give an empty text.
      if (name.size() > 9) return {};
      index = std::atoi(std::string(name).c_str());
    } else {
      auto it = named.find(std::string(name));
      if (it != named.end()) index = it->second;
    }
    // An unknown name, a number beyond the last group and a group that took no part in the match
    // all expand to nothing. The null data pointer marks the last case.
    if (index < 0 || index >= ngroups || groups[index].data() == nullptr) return {};
    return std::string_view(groups[index].data(), groups[index].size());
  };
  auto isNameChar = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (size_t i = 0; i < repl.size();) {
    char c = repl[i];
    // A "$" at the very end has nothing to refer to and is copied as it is.
    if (c != '$' || i + 1 >= repl.size()) {
      out.push_back(c);
      ++i;
      continue;
    }
    char d = repl[i + 1];
    if (d == '$') {
      out.push_back('$');
      i += 2;
      continue;
    }
    if (d == '{') {
      size_t close = repl.find('}', i + 2);
      std::string_view name = close == std::string_view::npos ? std::string_view() : repl.substr(i + 2, close - i - 2);
      // Only a closed, non-empty name of letters, digits and underscores is a reference. Otherwise
      // just the "$" is written and the scan goes on behind it, so "${a-b}" comes out unchanged.
      if (close != std::string_view::npos && !name.empty() && std::all_of(name.begin(), name.end(), isNameChar)) {
        out += groupText(name);
        i = close + 1;
        continue;
      }
      out.push_back('$');
      ++i;
      continue;
    }
    // Takes the longest run of name characters, so "$1x" asks for a group called "1x" and expands
    // to nothing. Group 1 followed by an x has to be written "${1}x".
    size_t j = i + 1;
    while (j < repl.size() && isNameChar(repl[j])) ++j;
    if (j == i + 1) {
      out.push_back('$');
      ++i;
      continue;
    }
    out += groupText(repl.substr(i + 1, j - i - 1));
    i = j;
  }
}

// Length in bytes of the UTF-8 sequence starting at text[pos] (at least 1).
size_t runeLength(std::string_view text, size_t pos) {
  unicode::Decoded d = unicode::DecodeRune(text, pos);
  return d.size > 0 ? static_cast<size_t>(d.size) : 1;
}

// The replacement of `pattern`'s matches in each element of `subjects`: the
// first match only, or every match with "$" group references expanded.
bool replaceMatches(runState& st, const RE2& re, const std::string& repl, bool global, const Value& subjects,
                    Value& out) {
  // One more than the pattern's own groups, because slot 0 holds the whole match.
  const int ngroups = re.NumberOfCapturingGroups() + 1;
  std::vector<re2::StringPiece> groups(static_cast<size_t>(ngroups));
  bool ok = true;
  out = runMap(subjects, [&](const Value& e) {
    std::string t;
    if (!ok || !st.text(e, t)) {
      ok = false;
      return Value();
    }
    std::string result;
    size_t searchPos = 0;
    size_t lastMatchEnd = 0;
    // The end position itself is searched too, so that a pattern which can match nothing also
    // matches after the last character.
    while (searchPos <= t.size()) {
      if (!re.Match(t, searchPos, t.size(), RE2::UNANCHORED, groups.data(), ngroups)) break;
      // The groups point into `t`, so the pointer difference is the byte offset of the match. `t`
      // must therefore stay unchanged while the loop runs.
      size_t start = static_cast<size_t>(groups[0].data() - t.data());
      size_t end = start + groups[0].size();
      result.append(t, lastMatchEnd, start - lastMatchEnd);
      // No replacement for an empty match right after the previous match.
      if (end > lastMatchEnd || start == 0) {
        if (global) {
          expandReplacement(re, repl, groups.data(), ngroups, result);
        } else {
          // For sub the replacement is copied literally, so a "$1" in it stays "$1".
          result += repl;
        }
      }
      lastMatchEnd = end;
      // Checked after every match, so a long replacement with many matches is stopped while it
      // grows and not only at the end.
      if (result.size() > st.limits().textBytes) {
        ok = false;
        st.failTooLongText();
        return Value();
      }
      if (!global) break;
      // The next search must start beyond this one or an empty match would repeat for ever. After
      // an empty match it steps over one whole character, so that it never starts inside a UTF-8
      // sequence. At the end of the text the width is 0, and the plain increment ends the loop.
      size_t width = searchPos < t.size() ? runeLength(t, searchPos) : 0;
      if (searchPos + width > end) {
        searchPos += width;
      } else if (searchPos + 1 > end) {
        ++searchPos;
      } else {
        searchPos = end;
      }
    }
    result.append(t, lastMatchEnd, std::string::npos);
    Value replaced = Value::String(std::move(result));
    // Each element is a new text: keep the budget within one call.
    if (!st.checkMemory()) ok = false;
    return replaced;
  });
  return ok;
}

}  // namespace

// ---- text ----

// paste (pieces separated by a blank) and paste0.
bool builtinPaste(BuiltinCall& c, Value& out) {
  const bool spaced = c.id == Builtin::Paste;
  // All elements of all arguments go into one single text; arguments are not paired element by
  // element. The elements a, b and then c give "a b c" with paste and "abc" with paste0.
  std::string joined;
  bool firstPiece = true;
  for (size_t a = 0; a < c.n; ++a) {
    size_t count = ElementCount(c.args[a]);
    for (size_t i = 0; i < count; ++i) {
      if (spaced && !firstPiece) joined.push_back(' ');
      firstPiece = false;
      if (!AppendText(ElementAt(c.args[a], i), joined, c.st.limits().textBytes)) return c.st.failTooLongText();
    }
  }
  out = Value::String(std::move(joined));
  return true;
}

// Positions count characters, not bytes, start at 1 and include both ends: 2 to 3 of "héllo" is
// "él". With fewer than three arguments the first one is returned unchanged.
bool builtinSubstr(BuiltinCall& c, Value& out) {
  if (c.n < 3) {
    out = c.first;
    return true;
  }
  std::string t;
  if (!c.st.text(c.first, t)) return false;
  std::u32string runes = unicode::ToRunes(t);
  // Both ends are clamped to the text, so 0 to 99 of a five-character text takes 1 to 5. A range
  // that is empty after clamping gives an empty text, and the subtraction below cannot go
  // negative.
  int64_t start = std::max<int64_t>(Truncate(runNumber(c.second)), 1);
  int64_t stop = std::min<int64_t>(Truncate(runNumber(c.third)), static_cast<int64_t>(runes.size()));
  if (stop < start) {
    out = Value::String("");
  } else {
    out = Value::String(unicode::FromRunes(
        std::u32string_view(runes).substr(static_cast<size_t>(start - 1), static_cast<size_t>(stop - start + 1))));
  }
  return true;
}

// grep, grepl, sub and gsub.
bool builtinRegex(BuiltinCall& c, Value& out) {
  runState& st = c.st;
  const Builtin b = c.id;
  if (b == Builtin::Grep && c.n < 2) {
    out = EmptyList();
    return true;
  }
  if (b == Builtin::Grepl && c.n < 2) {
    out = Value::Logical(false);
    return true;
  }
  if ((b == Builtin::Sub || b == Builtin::Gsub) && c.n < 3) {
    out = c.first;
    return true;
  }
  std::string pattern;
  if (!st.text(c.first, pattern)) return false;
  RE2::Options options;
  // RE2 would otherwise write a bad pattern to its own log. The error is reported through the run
  // state instead.
  options.set_log_errors(false);
  RE2 re(pattern, options);
  if (!re.ok()) return st.failText(re.error());
  if (b == Builtin::Sub || b == Builtin::Gsub) {
    std::string repl;
    if (!st.text(c.second, repl)) return false;
    return replaceMatches(st, re, repl, b == Builtin::Gsub, c.third, out);
  }
  ListBuilder positions;
  size_t count = ElementCount(c.second);
  std::vector<Value> flags;
  for (size_t i = 0; i < count; ++i) {
    std::string t;
    if (!st.text(ElementAt(c.second, i), t)) return false;
    // A match anywhere in the text counts; the pattern has to anchor itself if it wants the whole
    // text.
    bool hit = RE2::PartialMatch(t, re);
    if (b == Builtin::Grep) {
      if (hit) positions.pushNumber(static_cast<double>(i + 1));
    } else {
      flags.push_back(Value::Logical(hit));
    }
  }
  if (b == Builtin::Grep) {
    out = positions.finish();
  } else {
    // grepl keeps the shape of its subject: a list gives a list of flags, a single value gives one
    // flag.
    out = c.second.isList() ? MakeList(std::move(flags)) : flags.front();
  }
  return true;
}

// ---- output ----

// print and show: the first argument's text and a line end.
bool builtinPrint(BuiltinCall& c, Value& out) {
  std::string t;
  if (!AppendText(c.first, t, c.st.limits().textBytes)) return c.st.failTooLongText();
  t.push_back('\n');
  if (!c.st.appendOut(t)) return false;
  // Returns its argument, so a print can stand inside a larger expression.
  out = c.first;
  return true;
}

// Joins the texts of all arguments with no separator and no line end: "a" and "b" print as "ab".
// The text is complete before it is written, so an argument that fails leaves no partial output.
bool builtinCat(BuiltinCall& c, Value& out) {
  std::string t;
  for (size_t i = 0; i < c.n; ++i) {
    if (!AppendText(c.args[i], t, c.st.limits().textBytes)) return c.st.failTooLongText();
  }
  if (!c.st.appendOut(t)) return false;
  out = Value();
  return true;
}

// Writes the message to the same output as print and lets the run go on, unlike stop. The prefix
// counts towards the text limit because it is already in the buffer.
bool builtinWarning(BuiltinCall& c, Value& out) {
  std::string t = "Warning: ";
  if (!AppendText(c.first, t, c.st.limits().textBytes)) return c.st.failTooLongText();
  t.push_back('\n');
  if (!c.st.appendOut(t)) return false;
  out = Value();
  return true;
}

// Always returns false, which is how a handler ends the run; the text of the first argument
// becomes the error. If making that text fails, that failure is reported instead.
bool builtinStop(BuiltinCall& c, Value&) {
  std::string t;
  if (!c.st.text(c.first, t)) return false;
  return c.st.failText(std::move(t));
}

}  // namespace qm::eval
