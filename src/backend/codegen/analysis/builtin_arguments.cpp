/*
 * Turns the arguments of a call to an R built-in into a purely positional list for the target, or
 * reports why that cannot be done. Two embedded CSV tables, parsed once on first use and then
 * shared read-only, give each function's parameters and the Python keywords that stand for them.
 * placeBuiltinArguments drives the work: it renames Python keywords to R parameters, has
 * planBuiltinArguments bind arguments to parameters by index, compares the settings with their
 * defaults, and only then swaps the indices for argument texts. The plan holds indices into the
 * given arguments, so the children, the argument texts and the given list must stay in the same
 * order.
 */
#include "backend/codegen/analysis/builtin_arguments.h"

#include <cstdlib>
#include <map>
#include <utility>

#include "backend/codegen/native/expression_emission.h"
#include "backend/codegen/assembly/generator_primitives.h"
#include "backend/codegen/native/native_fast_paths.h"
#include "lang/language.h"
#include "support/csv.h"
#include "support/fault.h"
#include "support/format.h"
#include "support/unicode.h"
#include "support/unquote.h"

namespace qm::embedded {
std::string_view r_builtin_parameters();
std::string_view python_builtin_keywords();
}  // namespace qm::embedded

namespace qm {
namespace {

using Table = std::map<std::string, std::vector<builtinParameter>, std::less<>>;

// The table is part of the program: a malformed row is a broken invariant.
Table loadTable() {
  csv::Options options;
  options.comment = '#';
  // Rows are indexed up to row[3] below without a size check, so this count has to match the
  // columns read.
  options.fields_per_record = 4;
  auto records = csv::Read(embedded::r_builtin_parameters(), options);
  if (!records.ok()) Fault("R built-in parameter table: " + records.error().Text());
  Table table;
  bool header = true;
  for (const csv::Record& row : *records) {
    if (header) {
      header = false;
      continue;
    }
    if (row[0].empty() || row[1].empty() || (row[2] != "value" && row[2] != "setting")) {
      Fault("R built-in parameter table: bad row " + row[0] + "," + row[1]);
    }
    builtinParameter p;
    p.name = row[1];
    p.setting = row[2] == "setting";
    // An empty field leaves fallback unset, which means "no constant default".
    // planBuiltinArguments then refuses to fill a gap with it, and a setting without one is
    // refused whatever its value.
    if (!row[3].empty()) p.fallback = row[3];
    // Row order within a function becomes parameter order, and positional binding depends on it,
    // so reordering rows in the table changes which parameter an argument reaches.
    table[row[0]].push_back(std::move(p));
  }
  return table;
}

const Table& table() {
  // Allocated once and never freed, so the pointers builtinParameters hands out stay valid until
  // the process ends.
  static const Table* const t = new Table(loadTable());
  return *t;
}

// Python's keywords: (function, keyword) to the R parameter.
using KeywordTable = std::map<std::pair<std::string, std::string>, std::string, std::less<>>;

KeywordTable loadKeywords() {
  csv::Options options;
  options.comment = '#';
  options.fields_per_record = 3;
  auto records = csv::Read(embedded::python_builtin_keywords(), options);
  if (!records.ok()) Fault("Python built-in keyword table: " + records.error().Text());
  KeywordTable keywords;
  bool header = true;
  for (const csv::Record& row : *records) {
    if (header) {
      header = false;
      continue;
    }
    // Each keyword names a parameter of R's table other than "...".
    bool known = false;
    // Looking up the parameter table here loads it first if needed. The dependency runs one way
    // only: loadTable must not call keywordTable in turn.
    if (auto hit = table().find(row[0]); hit != table().end()) {
      for (const builtinParameter& p : hit->second) known = known || (p.name == row[2] && p.name != "...");
    }
    if (row[1].empty() || !known) Fault("Python built-in keyword table: bad row " + row[0] + "," + row[1]);
    keywords[{row[0], row[1]}] = row[2];
  }
  return keywords;
}

const KeywordTable& keywordTable() {
  static const KeywordTable* const t = new KeywordTable(loadKeywords());
  return *t;
}

// The R constant `text` ("1", "TRUE", "NULL", "\"chars\"") as the target
// writes it in the current form.
std::string constantText(const targetGen& g, const std::string& text) {
  // Anything not recognised below is taken for a number, so a new kind of constant in the table
  // needs its own test here.
  std::string kind = "number";
  if (text == "TRUE" || text == "FALSE") kind = "boolean";
  if (text == "NULL") kind = "null";
  if (text == "NA") kind = "na";
  if (!text.empty() && text.front() == '"') kind = "string";
  // The native form gets a string with its quotes still on and a boolean in lower case ("TRUE"
  // becomes "true"). The runtime helpers below take the unquoted characters and a bool instead.
  if (g.nativeDirect) return nativeLiteral(g.target, kind, kind == "boolean" ? unicode::ToLower(text) : text);
  if (kind == "na") return targetNaNLiteral(g.target);
  if (kind == "null") return nullLiteral(g.target);
  if (kind == "string") return targetString(g.target, unquote(text));
  if (kind == "boolean") return targetBool(g.target, text == "TRUE");
  return targetNumber(g.target, text);
}

// The R constant node `id` stands for ("TRUE", "NULL", "2", "\"x\""), or
// empty when it is no constant.
std::string constantOf(const uastExecutionGraph& graph, int64_t id) {
  const universalDecodedCommon* c = graph.decoded(id);
  if (c == nullptr) return "";
  if (c->Kind == "identifier") {
    // Both spellings come out as the long one, so that sameConstant can match them by text against
    // a default of TRUE or FALSE.
    if (c->Name == "T" || c->Name == "TRUE") return "TRUE";
    if (c->Name == "F" || c->Name == "FALSE") return "FALSE";
    if (c->Name == "NULL" || c->Name == "NA") return c->Name;
    // Another name is a variable whose value is not known here. The empty result makes the caller
    // refuse it as a setting.
    return "";
  }
  if (c->Kind != "literal") return "";
  const std::string& kind = c->Operation.LiteralKind;
  const std::string text(unicode::TrimSpace(c->Operation.Text));
  if (kind == "boolean") {
    const std::string t = unicode::ToLower(text);
    return t == "t" || t == "true" ? "TRUE" : "FALSE";
  }
  if (kind == "null") return "NULL";
  if (kind == "na") return "NA";
  if (kind == "string") {
    // The quotes are rebuilt as double quotes, so the source's quoting style does not affect the
    // comparison. The leading quote also marks the constant as a string for sameConstant.
    std::string quoted(1, '"');
    quoted += unquote(text);
    quoted += '"';
    return quoted;
  }
  return text;
}

// Whether the constant `given` is R's `fallback`: numbers by value, the
// others by their text.
bool sameConstant(const std::string& given, const std::string& fallback) {
  if (given == fallback) return true;
  // Strings match by exact text alone, so the string "1" never equals the number 1.
  if (given.empty() || fallback.empty() || fallback.front() == '"' || given.front() == '"') return false;
  std::string number = given;
  // R writes integer constants with a trailing L: 2L is compared as 2.
  if (number.ends_with('L')) number.pop_back();
  char* end = nullptr;
  const double a = std::strtod(number.c_str(), &end);
  // The whole text must parse. "TRUE" stops strtod at its first character, so it is not mistaken
  // for 0.
  if (end != number.c_str() + number.size()) return false;
  char* fend = nullptr;
  const double b = std::strtod(fallback.c_str(), &fend);
  // With given "2.0" and fallback "2" both parse fully to 2, so they count as the same default.
  return fend == fallback.c_str() + fallback.size() && a == b;
}

}  // namespace

const std::vector<builtinParameter>* builtinParameters(std::string_view function) {
  auto hit = table().find(function);
  return hit == table().end() ? nullptr : &hit->second;
}

std::optional<std::string> pythonBuiltinParameter(std::string_view function, std::string_view keyword) {
  auto hit = keywordTable().find(std::pair<std::string, std::string>(function, keyword));
  if (hit == keywordTable().end()) return std::nullopt;
  return hit->second;
}

Result<builtinArgumentPlan> planBuiltinArguments(std::string_view function,
                                                 const std::vector<builtinParameter>& parameters,
                                                 const std::vector<givenArgument>& given) {
  // bound[k]: the given arguments of parameter k (several for "...").
  std::vector<std::vector<std::size_t>> bound(parameters.size());
  // Marks the arguments the first pass bound by name, so that the positional pass skips them.
  std::vector<bool> named(given.size(), false);
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (given[i].missing) {
      return Errorf("%s leaves argument %d empty", function, static_cast<int64_t>(i + 1));
    }
    if (given[i].name.empty()) continue;
    std::size_t at = parameters.size();
    for (std::size_t k = 0; k < parameters.size(); ++k) {
      // "..." cannot be bound by name, and a name matching no parameter is refused even when the
      // function has "...".
      if (parameters[k].name != "..." && parameters[k].name == given[i].name) at = k;
    }
    if (at == parameters.size()) return Errorf("%s has no parameter %s", function, given[i].name);
    if (!bound[at].empty()) return Errorf("%s is given %s twice", function, given[i].name);
    bound[at].push_back(i);
    named[i] = true;
  }
  // Named arguments are all bound by now, so positions count only the parameters left. For
  // parameters x, y, z and the call f(1, x = 2, 3), argument 1 holds x, so arguments 0 and 2 go to
  // y and z and the values come out in the order 1, 0, 2.
  std::size_t next = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    if (named[i]) continue;
    while (next < parameters.size() && parameters[next].name != "..." && !bound[next].empty()) ++next;
    if (next == parameters.size()) {
      return Errorf("%s is given more arguments than it takes (%d)", function,
                    static_cast<int64_t>(parameters.size()));
    }
    bound[next].push_back(i);
    // The cursor stays on "..." so it collects every remaining positional argument; parameters
    // after it can be reached only by name.
    if (parameters[next].name != "...") ++next;
  }
  builtinArgumentPlan plan;
  std::size_t lastValue = 0;  // one past the last value parameter given
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    // Settings do not count here: giving only a setting must not force defaults for the value
    // parameters before it.
    if (!parameters[k].setting && !bound[k].empty()) lastValue = k + 1;
  }
  for (std::size_t k = 0; k < parameters.size(); ++k) {
    const builtinParameter& p = parameters[k];
    if (p.setting) {
      for (std::size_t i : bound[k]) plan.settings.push_back({i, p.name, p.fallback});
      continue;
    }
    if (k >= lastValue) continue;
    // A gap before a later value is filled to keep positions right. With parameters a, b (default
    // 2), c and the call f(7, c = 5), the values are argument 0, the default "2", then argument 1.
    // An empty "..." adds nothing.
    if (bound[k].empty()) {
      if (p.name == "...") continue;
      if (!p.fallback) {
        return Errorf("%s leaves out %s, which has no default here, before an argument given", function, p.name);
      }
      plan.values.push_back({std::nullopt, *p.fallback});
      continue;
    }
    for (std::size_t i : bound[k]) plan.values.push_back({i, ""});
  }
  return plan;
}

Result<std::optional<std::vector<std::string>>> placeBuiltinArguments(targetGen& g, const uastExecutionGraph& graph,
                                                                      int64_t id, std::string_view function,
                                                                      const std::vector<std::string>& args) {
  using Placed = std::optional<std::vector<std::string>>;
  const std::vector<builtinParameter>* parameters = builtinParameters(function);
  if (parameters == nullptr) return Placed();
  const std::vector<universalChild>& children = graph.many(id, "argument");
  // args[i] is read as the text of children[i] from here on. If the counts differ that pairing
  // does not hold, and the call is left as it is.
  if (children.size() != args.size()) return Placed();
  auto refuse = [&](const Error& why) {
    if (g.nativeDirect) return Errorf("DIRECT_NATIVE_UNAVAILABLE: %w", why);
    return Errorf("target %s runtime: %w", g.target, why);
  };
  // Python binds the arguments given by position to the first parameters
  // before it reads the keywords (R the other way round): a keyword naming
  // one of them names it twice.
  const bool python =
      graph.document != nullptr && IsLanguage(graph.document->Origin.SourceLanguage, LanguageId::Python);
  std::size_t byPosition = 0;
  for (const universalChild& child : children) byPosition += child.Meta.Name.empty() ? 1 : 0;
  std::vector<givenArgument> given;
  for (std::size_t i = 0; i < children.size(); ++i) {
    std::string name = children[i].Meta.Name;
    if (python && !name.empty()) {
      // Repeats are caught on the Python spelling here; two different keywords for one R parameter
      // are caught later, when planBuiltinArguments finds it already bound.
      for (std::size_t j = 0; j < i; ++j) {
        if (children[j].Meta.Name == name) return refuse(Errorf("%s is given %s twice", function, name));
      }
      std::optional<std::string> parameter = pythonBuiltinParameter(function, name);
      if (!parameter) return refuse(Errorf("%s has no keyword %s", function, name));
      // With parameters x, digits and the call f(2.5, x = 1), byPosition is 1 and x is already
      // taken, so the call is refused. Without this check the R binding would give 1 to x and push
      // 2.5 on to digits.
      for (std::size_t k = 0; k < byPosition && k < parameters->size(); ++k) {
        if ((*parameters)[k].name == *parameter) return refuse(Errorf("%s is given %s twice", function, name));
      }
      name = std::move(*parameter);
    }
    given.push_back({std::move(name), children[i].Meta.Missing});
  }
  Result<builtinArgumentPlan> plan = planBuiltinArguments(function, *parameters, given);
  if (!plan.ok()) return refuse(plan.error());
  // Any setting counts as a move, since it must be dropped from the list even when the values are
  // already in order.
  bool moved = !plan->settings.empty() || plan->values.size() != args.size();
  // A filled-in default has no index, so it differs from every k and also counts as a move.
  for (std::size_t k = 0; k < plan->values.size(); ++k) moved = moved || plan->values[k].given != k;
  for (const givenSetting& s : plan->settings) {
    const std::string value = constantOf(graph, children[s.given].ID);
    // A setting equal to its default is dropped, as leaving it out means the same. One that is not
    // a constant, or has no default to compare with, falls through to the refusal.
    if (s.fallback && !value.empty() && sameConstant(value, *s.fallback)) continue;
    return refuse(Errorf("%s with %s = %s has no form here", function, s.parameter,
                         value.empty() ? args[s.given] : value));
  }
  // Named arguments already at their positions: the call is written as it
  // is, its arguments still one to one with the call's children.
  if (!moved) return Placed();
  std::vector<std::string> out;
  for (const placedValue& v : plan->values) {
    // This tests whether an index is present, not its value: index 0 is a given argument, not a
    // default.
    out.push_back(v.given ? args[*v.given] : constantText(g, v.fallback));
  }
  return Placed(std::move(out));
}

}  // namespace qm
