// fmt.Print and fmt.Printf as statements: the printed text taken apart into
// pieces, each printed without a line end by "cat" of one value, in order.
// A piece of an operand prints the value as fmt.Println prints it, so only
// the verbs and operands whose text is that one are taken (%v of any basic
// value, %d of an integer, %s of a string, %t of a truth value, %g of a
// float64); any other verb, flag, width or precision is refused, and so is
// a count of operands other than the verbs': the matrix frontend would lose
// the format.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_lower_internal.h"
#include "backend/gofrontend/go_types.h"
#include "support/format_spec.h"

namespace qm {

using namespace golower;

namespace {

enum class printedKind { Integer, Float, Text, Truth, Other };

// How fmt writes an operand of a basic type (looked through a named type
// to its underlying one); Other for every other type.
printedKind kindOf(const GoAnswer& a, TypeId type) {
  const TypeId u = goUnderlying(a, type);
  if (u == kNoId) return printedKind::Other;
  const gofront::GoType& t = a.Type(u);
  if (t.cls != gofront::GoTypeClass::Basic) return printedKind::Other;
  using gofront::GoBasicKind;
  switch (t.basic) {
    case GoBasicKind::Bool:
    case GoBasicKind::UntypedBool:
      return printedKind::Truth;
    case GoBasicKind::String:
    case GoBasicKind::UntypedString:
      return printedKind::Text;
    case GoBasicKind::Float64:
    case GoBasicKind::UntypedFloat:
      return printedKind::Float;
    default:
      break;
  }
  if (t.IsBasic(gofront::kGoIsInteger)) return printedKind::Integer;
  return printedKind::Other;
}

// Whether a value of `type` has a String or Error method fmt calls.
bool hasPrintMethod(const GoAnswer& a, TypeId type) {
  if (type == kNoId || a.Type(type).cls != gofront::GoTypeClass::Named) return false;
  for (ObjectId m : a.Type(type).methods) {
    if (a.Object(m).name == "String" || a.Object(m).name == "Error") return true;
  }
  return false;
}

// One piece of the printed text: a literal text (its Go-quoted body, escapes
// kept) or an operand.
struct piece {
  std::string text;
  NodeId operand = kNoId;
  // The conversion in C's vocabulary that formats the operand ("%6.2f"),
  // empty when it prints as fmt.Println prints it.
  std::string conversion;
  // The operand is a truth value the conversion writes as a text ("%6s"
  // of its word): it is joined into its text first.
  bool truthWord = false;
};

void addText(std::vector<piece>& pieces, const std::string& body) {
  if (body.empty()) return;
  if (!pieces.empty() && pieces.back().operand == kNoId) {
    pieces.back().text += body;
  } else {
    pieces.push_back({body, kNoId});
  }
}

// The body of a Go-quoted string constant ("..." with escapes), or false.
bool quotedBody(const std::string& quoted, std::string& body) {
  if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"') return false;
  body = quoted.substr(1, quoted.size() - 2);
  return true;
}

// Whether the verb fits the operand: fmt writes it as Println would.
bool verbFits(char verb, printedKind kind) {
  switch (verb) {
    case 'v':
      return kind != printedKind::Other;
    case 'd':
      return kind == printedKind::Integer;
    case 's':
      return kind == printedKind::Text;
    case 't':
      return kind == printedKind::Truth;
    case 'g':
      return kind == printedKind::Float;
    default:
      return false;
  }
}

// The printed kind of an operand: a value with a String or Error method
// prints that method's text.
printedKind operandKind(goScalarLowerer& L, NodeId arg) {
  const GoAnswer& a = answerOf(L);
  const TypeId type = a.TypeOf(arg);
  if (hasPrintMethod(a, type)) return printedKind::Other;
  return kindOf(a, type);
}

// Whether `written` is %t or %v of a truth value with a width and at most
// the flag '-' (%6t, %-6v): its word padded as %s pads a text. Go's other
// flags and a precision are refused.
bool paddedTruth(const std::string& written, printedKind kind) {
  if (kind != printedKind::Truth || (written.back() != 't' && written.back() != 'v')) return false;
  std::size_t i = 1;
  if (i < written.size() && written[i] == '-') ++i;
  if (i + 1 >= written.size() || written[i] < '1' || written[i] > '9') return false;
  for (; i + 1 < written.size(); ++i) {
    if (written[i] < '0' || written[i] > '9') return false;
  }
  return true;
}

// A Go verb with its flags, width and precision (`written`, from its "%")
// in C's vocabulary for an operand of `kind`; empty with `why` set when the
// format operation has no form of it (Go's shortest %g and %v of a float
// with a width, %q, %x of a text, %t with a precision, ...).
std::string cConversion(const std::string& written, printedKind kind, std::string& why) {
  const char verb = written.back();
  std::string c = written;
  char letter = 0;
  if (paddedTruth(written, kind)) {
    c.back() = 's';
    return c;
  }
  if ((verb == 'd' || verb == 'x' || verb == 'X' || verb == 'o' || verb == 'c') && kind == printedKind::Integer) {
    letter = verb;
  } else if (verb == 'v' && kind == printedKind::Integer) {
    letter = 'd';
  } else if ((verb == 's' || verb == 'v') && kind == printedKind::Text) {
    letter = 's';
  } else if ((verb == 'f' || verb == 'F' || verb == 'e' || verb == 'E') && kind == printedKind::Float) {
    letter = verb;
  } else if ((verb == 'g' || verb == 'G') && kind == printedKind::Float && written.find('.') != std::string::npos) {
    // With a precision Go's %g counts significant digits as C's does.
    letter = verb;
  }
  if (letter == 0) {
    why = std::string("fmt verb ") + written + " has no form in the format operation for this operand";
    return "";
  }
  if (written.find('#') != std::string::npos && letter != 'x' && letter != 'X' && letter != 'o') {
    why = std::string("fmt verb ") + written + ": Go's # differs from C's";
    return "";
  }
  c.back() = letter;
  auto spec = parseCFormat(c);
  if (!spec.ok() || spec->conversions() != 1) {
    why = std::string("fmt verb ") + written + " cannot be read" + (spec.ok() ? "" : ": " + spec.error().Text());
    return "";
  }
  // Go writes a negative number in base 16 or 8 with its sign (-ff).
  for (FormatPiece& p : spec->pieces) {
    if (!p.literal && p.spec.based()) p.spec.bits = 0;
  }
  return formatText(*spec);
}

// The pieces of fmt.Printf(format, args...) (and fmt.Sprintf's); false
// (refused) when the format is not a constant or holds what the pieces
// cannot write. A verb the print writes as fmt.Println would takes its
// operand as it is; any other is the format operation in C's vocabulary.
bool formatPieces(goScalarLowerer& L, NodeId call, const std::vector<NodeId>& args, std::vector<piece>& pieces,
                  const std::string& function = "Printf") {
  const gofront::GoTypeAndValue* tv = answerOf(L).TypeAndValueOf(args[0]);
  std::string body;
  if (tv == nullptr || !tv->value || tv->value->kind != "string" || !quotedBody(tv->value->exact, body)) {
    L.refuse(call, "fmt." + function + " with a format that is not a constant text");
    return false;
  }
  std::size_t next = 1;
  std::string literal;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char ch = body[i];
    if (ch == '\\' && i + 1 < body.size()) {
      literal += body.substr(i, 2);
      ++i;
      continue;
    }
    if (ch != '%') {
      literal += ch;
      continue;
    }
    if (i + 1 >= body.size()) {
      L.refuse(call, "fmt." + function + " format ending in a lone %");
      return false;
    }
    if (body[i + 1] == '%') {
      literal += '%';
      ++i;
      continue;
    }
    // Flags, width and precision, then the verb.
    std::size_t j = i + 1;
    while (j < body.size() && std::string_view("+-# 0").find(body[j]) != std::string_view::npos) ++j;
    while (j < body.size() && ((body[j] >= '0' && body[j] <= '9') || body[j] == '.' || body[j] == '*' ||
                               body[j] == '[' || body[j] == ']')) {
      ++j;
    }
    if (j >= body.size()) {
      L.refuse(call, "fmt." + function + " format ending inside a verb");
      return false;
    }
    const std::string written = body.substr(i, j + 1 - i);
    i = j;
    if (next >= args.size()) {
      L.refuse(call, "fmt." + function + " with fewer operands than verbs");
      return false;
    }
    const printedKind kind = operandKind(L, args[next]);
    std::string conversion;
    if (written.size() != 2 || !verbFits(written[1], kind) || (function != "Printf" && kind == printedKind::Float)) {
      std::string why;
      conversion = cConversion(written, kind, why);
      if (conversion.empty()) {
        L.refuse(args[next], "fmt." + function + ": " + why);
        return false;
      }
    }
    addText(pieces, literal);
    literal.clear();
    pieces.push_back({"", args[next], conversion, !conversion.empty() && kind == printedKind::Truth});
    ++next;
  }
  addText(pieces, literal);
  if (next != args.size()) {
    L.refuse(call, "fmt." + function + " with more operands than verbs");
    return false;
  }
  return true;
}

// The pieces of fmt.Print(args...): a blank between two operands when
// neither is a string.
bool printPieces(goScalarLowerer& L, const std::vector<NodeId>& args, std::vector<piece>& pieces) {
  const GoAnswer& a = answerOf(L);
  bool previousText = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (operandKind(L, args[i]) == printedKind::Other) {
      L.refuse(args[i], "fmt.Print of a value that is not a number, a text or a truth value");
      return false;
    }
    const bool text = kindOf(a, a.TypeOf(args[i])) == printedKind::Text;
    if (i > 0 && !text && !previousText) addText(pieces, " ");
    pieces.push_back({"", args[i]});
    previousText = text;
  }
  return true;
}

// Whether a text piece can stand in a format as it is: its escapes are
// single letters (a \x25 or \045 would read as a conversion there).
bool plainEscapes(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (i + 1 >= text.size() || std::string_view("abfnrtv\\\"'").find(text[i + 1]) == std::string_view::npos) {
      return false;
    }
    ++i;
  }
  return true;
}

// The printed values of `pieces` (each operand's value in `operands`, in
// order): a run of operands with conversions and the texts between them
// is one format call (sprintf("%6.2f, %d", x, n)), so a format of
// thousands of conversions is one call of as many operands rather than a
// call and a print each; a text and an operand printed as fmt.Println
// prints it are values of their own.
std::vector<ExprRef> printedValues(const std::vector<piece>& pieces, std::vector<ExprRef> operands,
                                   const SpanRef& where) {
  std::vector<ExprRef> values;
  std::string format;  // the run's format, "%" doubled in its texts
  std::string text;    // the run's text while it has no operand
  std::vector<ExprRef> run;
  auto flush = [&]() {
    if (!run.empty()) {
      run.insert(run.begin(), goLiteral("string", "\"" + format + "\"", where));
      values.push_back(goHelperCall("sprintf", std::move(run), where));
    } else if (!text.empty()) {
      values.push_back(goLiteral("string", "\"" + text + "\"", where));
    }
    run.clear();
    format.clear();
    text.clear();
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const piece& p = pieces[i];
    if (p.operand == kNoId) {
      if (!plainEscapes(p.text)) {
        flush();
        values.push_back(goLiteral("string", "\"" + p.text + "\"", where));
        continue;
      }
      for (char c : p.text) {
        if (c == '%') format += '%';
        format += c;
      }
      if (run.empty()) text += p.text;
      continue;
    }
    if (p.conversion.empty()) {
      flush();
      values.push_back(std::move(operands[i]));
      continue;
    }
    format += p.conversion;
    run.push_back(std::move(operands[i]));
  }
  flush();
  return values;
}

// The text of a truth value as fmt writes it (true, false): a join of the
// value alone, which every target writes in the program's words.
ExprRef truthWordOf(ExprRef value, const SpanRef& where) {
  std::vector<ExprRef> one;
  one.push_back(std::move(value));
  return goHelperCall("paste0", std::move(one), where);
}

// An operand printed as it is read: a name or a constant. Any other is
// bound first, so that every operand is evaluated before anything prints.
bool readsPlainly(goScalarLowerer& L, NodeId arg) {
  const gofront::GoTypeAndValue* tv = answerOf(L).TypeAndValueOf(arg);
  if (tv != nullptr && tv->value) return true;
  return isKind(L, arg, GoAst::Ident) || isKind(L, arg, GoAst::BasicLit);
}

}  // namespace

bool goPrintCall(goScalarLowerer& L, NodeId call, std::string& function) {
  if (!isKind(L, call, GoAst::CallExpr)) return false;
  const NodeId fun = node(L, call).Child("Fun");
  if (!isKind(L, fun, GoAst::SelectorExpr)) return false;
  const NodeId x = node(L, fun).Child("X");
  if (!isKind(L, x, GoAst::Ident)) return false;
  const ObjectId used = answerOf(L).UseOf(x);
  const bool fmt = used != kNoId ? answerOf(L).Object(used).kind == gofront::GoObjectKind::PkgName &&
                                       answerOf(L).Object(used).imported_path == "fmt"
                                 : identName(L, x) == "fmt" && L.packageImports.contains("fmt");
  if (!fmt) return false;
  function = std::string(node(L, node(L, fun).Child("Sel")).Text("Name"));
  return function == "Print" || function == "Printf";
}

SemanticStatement lowerGoPrintStatement(goScalarLowerer& L, NodeId id, NodeId call, const std::string& function) {
  const SpanRef where = span(L, id);
  const std::vector<NodeId>& args = node(L, call).List("Args");
  SemanticStatement empty;
  empty.Source = where;
  empty.Kind = "block";
  if (node(L, call).PositionOf("Ellipsis") != 0) {
    L.refuse(call, "fmt." + function + " of a spread slice");
    return empty;
  }
  std::vector<piece> pieces;
  if (function == "Printf") {
    if (args.empty()) {
      L.refuse(call, "fmt.Printf without a format");
      return empty;
    }
    if (!formatPieces(L, call, args, pieces)) return empty;
  } else if (!printPieces(L, args, pieces)) {
    return empty;
  }

  std::vector<SemanticStatement> statements;
  bool bind = false;
  for (const piece& p : pieces) bind = bind || (p.operand != kNoId && !readsPlainly(L, p.operand));
  const int64_t seq = L.resultTempSeq++;
  std::vector<ExprRef> operands(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const piece& p = pieces[i];
    if (p.operand == kNoId) continue;
    ExprRef value = expr(L, p.operand);
    if (bind && !readsPlainly(L, p.operand)) {
      const std::string temp = "native_printed_" + std::to_string(seq) + "_" + std::to_string(i);
      SemanticStatement store = goAssign(temp, std::move(value), span(L, p.operand));
      store.Attributes["synthetic"] = json::Value::Bool(true);
      store.Attributes["evaluate_once"] = json::Value::Bool(true);
      statements.push_back(std::move(store));
      value = goIdentifier(temp, span(L, p.operand));
      // A bound float64 keeps its type: the targets print it as Go does.
      if (SemanticType t = goTypeOf(L, answerOf(L).TypeOf(p.operand)); (t.Kind == "floating" || t.Kind == "float") && t.Bits == 64) {
        value->Type = t;
        value->TypeOrigin = t.TypeOrigin;
      }
      // The bound integer is read back as the exact value it holds.
      SemanticType fixed;
      if (goFixedIntegerOf(L, p.operand, fixed)) {
        value = integerOperation(L, p.operand, "integer.value", {std::move(value)}, fixed);
      }
    }
    if (p.truthWord) value = truthWordOf(std::move(value), where);
    operands[i] = std::move(value);
  }
  for (ExprRef& value : printedValues(pieces, std::move(operands), where)) {
    std::vector<ExprRef> one;
    one.push_back(std::move(value));
    statements.push_back(goExpressionStatement(goHelperCall("cat", std::move(one), where), where));
  }
  return goTransparentBlock(std::move(statements), where);
}

ExprRef lowerGoSprintf(goScalarLowerer& L, NodeId call) {
  const SpanRef where = span(L, call);
  const std::vector<NodeId>& args = node(L, call).List("Args");
  if (node(L, call).PositionOf("Ellipsis") != 0) {
    L.refuse(call, "fmt.Sprintf of a spread slice");
    return nullptr;
  }
  if (args.empty()) {
    L.refuse(call, "fmt.Sprintf without a format");
    return nullptr;
  }
  std::vector<piece> pieces;
  if (!formatPieces(L, call, args, pieces, "Sprintf")) return nullptr;
  std::vector<ExprRef> operands(pieces.size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].operand == kNoId) continue;
    operands[i] = expr(L, pieces[i].operand);
    if (pieces[i].truthWord) operands[i] = truthWordOf(std::move(operands[i]), where);
  }
  std::vector<ExprRef> values = printedValues(pieces, std::move(operands), where);
  if (values.empty()) values.push_back(goLiteral("string", "\"\"", where));
  return goHelperCall("paste0", std::move(values), where);
}

}  // namespace qm
