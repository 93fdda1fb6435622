// Decoding of the helper's answer object.
//
// Wire form (the helper writes it, tools/go-helper/answer.go):
//   {"parse_error": text,                       (only after a parse error)
//    "position_files": [text],
//    "files": [{"name","root","package_name","package_file",
//               "imports": [{"spec","path","error"}]}],
//    "nodes": [{"t": "*ast.X", "pos", "end", "s": [file, offset, line, column],
//               "e": [...], "f": {field: id}, "l": {field: [id]},
//               "k": {field: token}, "x": {field: text}, "b": [field],
//               "p": {field: position}}],
//    "build_constrained", "typechecked", "bodies_skipped", "type_error", "boundary_error",
//    "info": {"types": [{"n", "t", "m", "c": {"kind", "exact", "float64"}}],
//             "defs": [[node, object]], "uses": [...], "implicits": [...],
//             "selections": [{"n", "kind", "recv", "obj", "type", "index", "indirect"}]},
//    "objects": [{"kind", "name", "pkg": {"path", "name"}, "pos", "position": [...],
//                 "type", "scope", "exported", "field", "embedded", "value",
//                 "imported": {"path", "name"}, "alias"}],
//    "types": [{"class", "text", "basic", "info", "name", "elem", "key", "len", "dir",
//               "fields", "tags", "vars", "recv", "params", "results", "variadic",
//               "type_params", "recv_type_params", "methods", "embedded", "obj", "underlying", "origin", "type_args",
//               "index", "constraint", "terms": [{"tilde", "type"}]}],
//    "context": {"package", "source_path", "module_root", "module_path",
//                "module_resolved", "files", "goos", "goarch", "build_tags"}}
// Absent members read as empty, ids as kNoId.
#include "backend/gofrontend/go_answer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "support/format.h"

namespace qm::gofront {

namespace {

// Turns the helper's JSON answer into a GoAnswer whose nodes, objects and types refer to each
// other by index, with ids checked against the size of the list they point into. An answer arrives
// either as a parsed value or as text; both are split into AnswerParts and go through the same
// Decode. The text path first finds only the bounds of the large lists, then parses one element at
// a time. A single Reader runs through all the steps and keeps the first error with its place.
// Decode's order matters: position files come before nodes, nodes before files, and the object and
// type lists are sized before anything refers to them.
constexpr std::array<std::string_view, 54> kAstNames = {
#define QM_GO_AST(name) "*ast." #name,
#include "backend/gofrontend/go_ast_kinds.def"
#undef QM_GO_AST
};

// Reader::Enum casts the index of the matching name to GoBasicKind, so this order must be the
// enum's order: "Invalid" gives 0, "Bool" 1 and "UntypedNil" 25. The same holds for the other name
// tables passed to Enum. Moving an entry would change decoded values without any error.
constexpr std::array<std::string_view, 26> kBasicNames = {
    "Invalid",        "Bool",         "Int",         "Int8",          "Int16",
    "Int32",          "Int64",        "Uint",        "Uint8",         "Uint16",
    "Uint32",         "Uint64",       "Uintptr",     "Float32",       "Float64",
    "Complex64",      "Complex128",   "String",      "UnsafePointer", "UntypedBool",
    "UntypedInt",     "UntypedRune",  "UntypedFloat", "UntypedComplex", "UntypedString",
    "UntypedNil"};

constexpr std::array<std::string_view, 13> kClassNames = {
    "basic", "pointer", "slice", "array", "map", "chan", "struct",
    "tuple", "signature", "interface", "named", "typeparam", "union"};

constexpr std::array<std::string_view, 8> kObjectKindNames = {
    "var", "func", "const", "typename", "pkgname", "label", "builtin", "nil"};

// A place in the answer ("answer.nodes[3].f.X"), spelt out only when an
// error names it: a reader passes places down without building their text.
// A place refers to its parent, which outlives it.
class Path {
 public:
  // Both root constructors are needed for implicit use. A call such as Object(v, "answer") may
  // apply only one user-defined conversion, so a literal could not reach Path by way of
  // string_view.
  Path(const char* root) : key_(root) {}  // NOLINT: a root is written as its text
  Path(std::string_view root) : key_(root) {}  // NOLINT
  // Neither the parent nor the key is copied. Both must stay alive as long as this place is used,
  // which is why functions that hold on to a place give its parent a named local.
  Path(const Path& parent, std::string_view key) : parent_(&parent), key_(key) {}
  Path(const Path& parent, size_t index) : parent_(&parent), index_(index), is_index_(true) {}

  std::string Text() const {
    std::string out;
    Append(out);
    return out;
  }

 private:
  // Writes the parents first, so the text grows from the root outwards: root "answer.nodes", index
  // 3, key "f" and key "X" give "answer.nodes[3].f.X". An index takes no dot before it, and
  // neither does a root.
  void Append(std::string& out) const {
    if (parent_ != nullptr) parent_->Append(out);
    if (is_index_) {
      out.push_back('[');
      out.append(std::to_string(index_));
      out.push_back(']');
      return;
    }
    if (parent_ != nullptr) out.push_back('.');
    out.append(key_);
  }

  const Path* parent_ = nullptr;
  std::string_view key_;
  size_t index_ = 0;
  bool is_index_ = false;
};

// Reads one answer, collecting the first error with its place.
class Reader {
 public:
  // Readers return an empty or zero value after a failure, so a result means something only while
  // this is unset. Callers may read several members in a row and test once afterwards.
  Error err;

  // Later failures are dropped, because they often follow from the first. The place is turned into
  // text only when the error is really recorded. The result is false so that a reader returning
  // bool can return the call directly.
  bool Fail(const Path& path, std::string_view what) {
    if (!err) err = Error::New(Sprintf("go answer: %s: %s", path.Text(), what));
    return false;
  }

  // A JSON null reads the same as an absent member, and so does any member of a value that is not
  // an object. No error is recorded here; callers that need an object check that themselves.
  const json::Value* Member(const json::Value& obj, std::string_view key) {
    if (!obj.is_object()) return nullptr;
    const json::Value* v = obj.Find(key);
    return (v == nullptr || v->is_null()) ? nullptr : v;
  }

  // The returned place points at `path`, not at a copy of it. Passing a temporary is fine within
  // one expression, but the result must not be stored beyond it.
  static Path At(const Path& path, std::string_view key) { return Path(path, key); }
  static Path At(const Path& path, size_t i) { return Path(path, i); }

  bool Object(const json::Value& v, const Path& path) {
    return v.is_object() || Fail(path, Sprintf("expected an object, found %s", json::KindName(v.kind())));
  }

  // An array member; null when absent (an empty list).
  const json::Value* Array(const json::Value& obj, std::string_view key, const Path& path) {
    const json::Value* v = Member(obj, key);
    if (v != nullptr && !v->is_array()) {
      Fail(At(path, key), Sprintf("expected an array, found %s", json::KindName(v->kind())));
      return nullptr;
    }
    return v;
  }

  std::string String(const json::Value& obj, std::string_view key, const Path& path) {
    const json::Value* v = Member(obj, key);
    if (v == nullptr) return {};
    if (!v->is_string()) {
      Fail(At(path, key), Sprintf("expected a string, found %s", json::KindName(v->kind())));
      return {};
    }
    return v->text();
  }

  bool Bool(const json::Value& obj, std::string_view key, const Path& path) {
    const json::Value* v = Member(obj, key);
    if (v == nullptr) return false;
    if (!v->is_bool()) return Fail(At(path, key), Sprintf("expected a boolean, found %s", json::KindName(v->kind())));
    return v->bool_value();
  }

  // Bounds are inclusive. On failure the result is 0 even when 0 lies outside the bounds, so the
  // error has to be checked before the value is relied on. A number without an integer value is
  // quoted as written in the message.
  int64_t IntValue(const json::Value& v, const Path& path, int64_t lo, int64_t hi) {
    std::optional<int64_t> i = v.is_number() ? v.integer() : std::nullopt;
    if (!i) {
      Fail(path, Sprintf("expected an integer, found %s", v.is_number() ? v.text() : std::string(json::KindName(v.kind()))));
      return 0;
    }
    if (*i < lo || *i > hi) {
      Fail(path, Sprintf("%d out of range", *i));
      return 0;
    }
    return *i;
  }

  // The fallback for an absent member is returned as it is, without a check against `lo` and `hi`.
  // Calls written with `path, 0, 0` therefore mean a fallback of 0 and a lower bound of 0, which
  // refuses negative numbers.
  int64_t Int(const json::Value& obj, std::string_view key, const Path& path, int64_t fallback = 0,
              int64_t lo = std::numeric_limits<int64_t>::min(), int64_t hi = std::numeric_limits<int64_t>::max()) {
    const json::Value* v = Member(obj, key);
    if (v == nullptr) return fallback;
    return IntValue(*v, At(path, key), lo, hi);
  }

  // An id referring to a list of `count` entries; kNoId when absent or -1.
  int32_t IdValue(const json::Value& v, const Path& path, size_t count, std::string_view what) {
    std::optional<int64_t> i = v.is_number() ? v.integer() : std::nullopt;
    if (!i) {
      Fail(path, Sprintf("expected a %s id", what));
      return kNoId;
    }
    if (*i == kNoId) return kNoId;
    // The sign is tested before the cast, since a negative number turned unsigned would only look
    // like a huge id. With count 3, ids 0 to 2 pass and 3 fails; with an empty list every id
    // except kNoId fails.
    if (*i < 0 || static_cast<uint64_t>(*i) >= count) {
      Fail(path, Sprintf("%s id %d out of range", what, *i));
      return kNoId;
    }
    return static_cast<int32_t>(*i);
  }

  int32_t Id(const json::Value& obj, std::string_view key, const Path& path, size_t count,
             std::string_view what) {
    const json::Value* v = Member(obj, key);
    if (v == nullptr) return kNoId;
    return IdValue(*v, At(path, key), count, what);
  }

  // A list must not have gaps: kNoId, which Id accepts as "absent", is an error here. Reading
  // stops at the first bad element and returns what was read so far, with the error set.
  std::vector<int32_t> Ids(const json::Value& obj, std::string_view key, const Path& path, size_t count,
                           std::string_view what) {
    std::vector<int32_t> out;
    const json::Value* a = Array(obj, key, path);
    if (a == nullptr) return out;
    out.reserve(a->items().size());
    const Path p = At(path, key);
    for (size_t i = 0; i < a->items().size(); ++i) {
      int32_t id = IdValue(a->items()[i], At(p, i), count, what);
      if (id == kNoId) {
        // IdValue gives kNoId both for a written -1 and after its own failure. Only the first case
        // still needs an error; in the second one is already recorded.
        if (!err) Fail(At(p, i), Sprintf("missing %s id", what));
        return out;
      }
      out.push_back(id);
    }
    return out;
  }

  std::vector<std::string> Strings(const json::Value& obj, std::string_view key, const Path& path) {
    std::vector<std::string> out;
    const json::Value* a = Array(obj, key, path);
    if (a == nullptr) return out;
    const Path p = At(path, key);
    for (size_t i = 0; i < a->items().size(); ++i) {
      const json::Value& s = a->items()[i];
      if (!s.is_string()) {
        Fail(At(p, i), "expected a string");
        return out;
      }
      out.push_back(s.text());
    }
    return out;
  }

  // Returns the index of the matching name as the enum value, so for channel directions "both" is
  // 0, "send" 1 and "recv" 2. An absent member reads as an empty string and fails as unknown, so
  // optional members must be tested for before this is called.
  template <size_t N, class E>
  E Enum(const json::Value& obj, std::string_view key, const Path& path,
         const std::array<std::string_view, N>& names, std::string_view what) {
    std::string s = String(obj, key, path);
    for (size_t i = 0; i < N; ++i) {
      if (names[i] == s) return static_cast<E>(i);
    }
    Fail(At(path, key), Sprintf("unknown %s %q", what, s));
    return static_cast<E>(0);
  }

  GoPosition Position(const json::Value& obj, std::string_view key, const Path& path, size_t files) {
    GoPosition p;
    const json::Value* a = Array(obj, key, path);
    if (a == nullptr) return p;
    const Path at = At(path, key);
    // An absent position keeps GoPosition's defaults, but one that is present must have exactly
    // four elements. The fixed indexes below depend on this check.
    if (a->items().size() != 4) {
      Fail(at, "expected [file, offset, line, column]");
      return p;
    }
    // The file id may be kNoId here, a position without a file, for which FileName gives an empty
    // text.
    p.file = IdValue(a->items()[0], At(at, 0), files, "file");
    p.offset = IntValue(a->items()[1], At(at, 1), 0, std::numeric_limits<int32_t>::max());
    // The upper bound is the int32 maximum, so the cast cannot lose bits. The offset has the same
    // bound.
    p.line = static_cast<int32_t>(IntValue(a->items()[2], At(at, 2), 0, std::numeric_limits<int32_t>::max()));
    p.column = static_cast<int32_t>(IntValue(a->items()[3], At(at, 3), 0, std::numeric_limits<int32_t>::max()));
    return p;
  }

  // Absent gives nullopt, which keeps "no constant" apart from a constant with an empty text. The
  // exact and float64 forms stay as text and are not converted here. A constant without a kind
  // fails, because the empty string is not among the known kinds.
  std::optional<GoConstant> Constant(const json::Value& obj, std::string_view key, const Path& path) {
    const json::Value* c = Member(obj, key);
    if (c == nullptr) return std::nullopt;
    const Path at = At(path, key);
    if (!Object(*c, at)) return std::nullopt;
    GoConstant out;
    out.kind = String(*c, "kind", at);
    out.exact = String(*c, "exact", at);
    out.float64 = String(*c, "float64", at);
    static constexpr std::array<std::string_view, 6> kinds = {"bool", "string", "int", "float", "complex", "unknown"};
    if (std::find(kinds.begin(), kinds.end(), out.kind) == kinds.end()) {
      Fail(At(at, "kind"), Sprintf("unknown constant kind %q", out.kind));
    }
    return out;
  }

  // Members of an object as (key, value) pairs, in written order.
  const std::vector<json::Member>* Members(const json::Value& obj, std::string_view key, const Path& path) {
    const json::Value* v = Member(obj, key);
    if (v == nullptr) return nullptr;
    if (!v->is_object()) {
      Fail(At(path, key), "expected an object");
      return nullptr;
    }
    return &v->members();
  }
};

// The elements of one JSON array: either a parsed value's items, or the
// spans of the elements in the answer's text, each parsed only while it is
// read (a large answer is never held as one generic value).
class Elements {
 public:
  // The array member `key` of `obj`; an error when it is not an array.
  static Elements Of(Reader& r, const json::Value& obj, std::string_view key, const Path& path) {
    // Keeps only a pointer to the array inside `obj`, so the parsed answer must outlive these
    // elements. An absent or wrongly typed member leaves the pointer null, which counts as zero
    // elements; the wrong type is also recorded in the reader.
    Elements e;
    e.value_ = r.Array(obj, key, path);
    return e;
  }
  // The spans are views into the answer's text, which must stay alive until the last ForEach is
  // done. Their content has not been parsed yet, so a malformed element shows up only when ForEach
  // reaches it.
  static Elements Spans(std::vector<std::string_view> spans) {
    Elements e;
    e.spans_ = std::move(spans);
    e.text_ = true;
    return e;
  }

  size_t size() const { return text_ ? spans_.size() : (value_ ? value_->items().size() : 0); }

  // Calls fn(i, element) in order while no error is recorded.
  template <class F>
  void ForEach(Reader& r, const Path& path, F fn) const {
    // The loop ends once `fn` records an error, so a callback can leave with a plain return and no
    // further element is visited. An error from an earlier list also keeps this one from starting.
    size_t n = size();
    for (size_t i = 0; i < n && !r.err; ++i) {
      if (!text_) {
        fn(i, value_->items()[i]);
        continue;
      }
      // The parsed value lives for this one iteration, so `fn` must copy what it keeps and hold no
      // reference to the element. The depth limit counts from the element itself, not from the top
      // of the answer.
      auto v = json::Parse(spans_[i], json::ParseOptions{.exactly_one = true, .max_depth = 64});
      if (!v.ok()) {
        r.Fail(Reader::At(path, i), v.error().Text());
        return;
      }
      fn(i, *v);
    }
  }

 private:
  const json::Value* value_ = nullptr;
  std::vector<std::string_view> spans_;
  bool text_ = false;
};

// The parts of an answer: its small members as one value, its lists apart.
struct AnswerParts {
  json::Value owned;                 // the small members, when read from text
  // Points at the caller's value or at `owned` in this same struct. In the second case a copied or
  // moved AnswerParts would still point into the first one, so the parts are built in place and
  // passed by reference.
  const json::Value* top = nullptr;  // the small members
  Elements nodes, objects, types;
  Elements info_types, info_defs, info_uses, info_selections, info_implicits;
};

// Skips the four whitespace characters JSON allows. The result can be t.size(), so callers compare
// it with the size before they index.
size_t SkipSpace(std::string_view t, size_t i) {
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t' || t[i] == '\n' || t[i] == '\r')) ++i;
  return i;
}

// The end of the string starting at t[i] ('"'), or npos.
size_t SkipString(std::string_view t, size_t i) {
  for (size_t j = i + 1; j < t.size(); ++j) {
    if (t[j] == '\\') {
      ++j;
    } else if (t[j] == '"') {
      return j + 1;
    }
  }
  return std::string_view::npos;
}

// The end of the JSON value starting at t[i], or npos when it is cut short.
// Only the bounds are found here; the parser checks each value's content.
size_t SkipValue(std::string_view t, size_t i) {
  if (i >= t.size()) return std::string_view::npos;
  char c = t[i];
  if (c == '"') return SkipString(t, i);
  if (c == '{' || c == '[') {
    size_t depth = 0;
    for (size_t j = i; j < t.size(); ++j) {
      char d = t[j];
      if (d == '"') {
        j = SkipString(t, j);
        if (j == std::string_view::npos) return j;
        // SkipString returns the index after the closing quote, and the loop adds one again;
        // without this step the character after each string would be missed. In {"a}":1} the
        // string spans 1 to 4, its brace is not counted, and the brace at 7 closes the object with
        // result 8.
        --j;
      } else if (d == '{' || d == '[') {
        ++depth;
      } else if (d == '}' || d == ']') {
        // The depth cannot go below zero, because the first character read is the opening bracket
        // that makes it 1. Both bracket kinds share the count, so [1} gets bounds here and is
        // refused when its content is read.
        if (--depth == 0) return j + 1;
      }
    }
    return std::string_view::npos;
  }
  size_t j = i;
  while (j < t.size() && t[j] != ',' && t[j] != ']' && t[j] != '}' && t[j] != ' ' && t[j] != '\t' &&
         t[j] != '\n' && t[j] != '\r') {
    ++j;
  }
  // A scalar ends at a delimiter or at the end of the text. Ending where it began means there is
  // no value at all, as after the comma in [1,], so a trailing comma is an error.
  return j == i ? std::string_view::npos : j;
}

// The offset counts from the start of the text being scanned. For a nested list that is its own
// opening bracket, not the start of the whole answer.
Error Broken(std::string_view what, size_t at) {
  return Error::New(Sprintf("go answer: %s at offset %d", what, static_cast<uint64_t>(at)));
}

// The members of the object `t` (its whole text), as key and value text.
Error ScanObject(std::string_view t, std::vector<std::pair<std::string, std::string_view>>& out) {
  size_t i = SkipSpace(t, 0);
  if (i >= t.size() || t[i] != '{') return Broken("expected an object", i);
  i = SkipSpace(t, i + 1);
  if (i < t.size() && t[i] == '}') return SkipSpace(t, i + 1) == t.size() ? Error() : Broken("text after the object", i + 1);
  while (true) {
    if (i >= t.size() || t[i] != '"') return Broken("expected a member name", i);
    size_t k = SkipString(t, i);
    if (k == std::string_view::npos) return Broken("unterminated string", i);
    // The name goes through the parser so that escapes in it are decoded before names are
    // compared. That is why keys are owned strings while values stay views.
    auto key = json::Parse(t.substr(i, k - i));
    if (!key.ok() || !key->is_string()) return Broken("bad member name", i);
    i = SkipSpace(t, k);
    if (i >= t.size() || t[i] != ':') return Broken("expected ':'", i);
    i = SkipSpace(t, i + 1);
    size_t end = SkipValue(t, i);
    if (end == std::string_view::npos) return Broken("value cut short", i);
    out.emplace_back(key->text(), t.substr(i, end - i));
    i = SkipSpace(t, end);
    if (i < t.size() && t[i] == ',') {
      i = SkipSpace(t, i + 1);
      continue;
    }
    if (i < t.size() && t[i] == '}') break;
    return Broken("expected ',' or '}'", i);
  }
  return SkipSpace(t, i + 1) == t.size() ? Error() : Broken("text after the object", i + 1);
}

// The element texts of the array `t`.
Error ScanArray(std::string_view t, std::vector<std::string_view>& out) {
  size_t i = SkipSpace(t, 0);
  if (i >= t.size() || t[i] != '[') return Broken("expected an array", i);
  i = SkipSpace(t, i + 1);
  if (i < t.size() && t[i] == ']') return Error();
  while (true) {
    size_t end = SkipValue(t, i);
    if (end == std::string_view::npos) return Broken("value cut short", i);
    out.push_back(t.substr(i, end - i));
    i = SkipSpace(t, end);
    if (i < t.size() && t[i] == ',') {
      i = SkipSpace(t, i + 1);
      continue;
    }
    if (i < t.size() && t[i] == ']') return Error();
    return Broken("expected ',' or ']'", i);
  }
}

void ReadNodes(Reader& r, const Elements& nodes, GoAnswer& out) {
  size_t count = nodes.size();
  // Node ids are stored as int32, so a longer list could hold nodes that no id can name. The check
  // comes before the resize, so nothing is allocated for such a list.
  if (count > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
    r.Fail("answer.nodes", "too many nodes");
    return;
  }
  size_t files = out.position_files.size();
  // All nodes exist before the first is read, because a parent writes its own id into children
  // that come later in the list. When such a child is read, its members are filled one by one and
  // the parent already set stays. The list does not grow afterwards, so references into it hold.
  out.nodes.resize(count);
  const Path list("answer.nodes");
  nodes.ForEach(r, list, [&](size_t i, const json::Value& v) {
    const Path path(list, i);
    if (!r.Object(v, path)) return;
    GoNode& n = out.nodes[i];
    n.type = r.String(v, "t", path);
    std::optional<GoAst> kind = GoAstFromName(n.type);
    if (!kind) {
      r.Fail(Reader::At(path, "t"), Sprintf("unknown node type %q", n.type));
      return;
    }
    n.kind = *kind;
    n.pos = r.Int(v, "pos", path, 0, 0);
    n.end = r.Int(v, "end", path, 0, 0);
    n.start = r.Position(v, "s", path, files);
    n.stop = r.Position(v, "e", path, files);
    auto adopt = [&](NodeId child, const Path& at) {
      if (child == kNoId) return;
      // A child needs a higher number than its parent: node 3 may name 4 but not 3 or 2. This
      // rules out cycles and means that a walk in list order meets parents before their children.
      if (static_cast<size_t>(child) <= i) {
        r.Fail(at, Sprintf("child %d numbered before its parent", child));
        return;
      }
      GoNode& c = out.nodes[static_cast<size_t>(child)];
      // Together with the numbering rule this makes the nodes a forest. It also catches one child
      // named twice by the same parent, whether in a field or in a list.
      if (c.parent != kNoId) {
        r.Fail(at, Sprintf("node %d has two parents", child));
        return;
      }
      c.parent = static_cast<NodeId>(i);
    };
    if (const auto* fields = r.Members(v, "f", path)) {
      const Path at(path, "f");
      for (const auto& [key, id] : *fields) {
        const Path p(at, key);
        NodeId child = r.IdValue(id, p, count, "node");
        // A field with id -1 is left out, so Child gives kNoId for it just as for a field that was
        // never written. An id of the wrong form also lands here, with the error already set.
        if (child == kNoId) continue;
        adopt(child, p);
        n.fields.emplace_back(key, child);
      }
    }
    if (const auto* lists = r.Members(v, "l", path)) {
      const Path at(path, "l");
      for (const auto& [key, ids] : *lists) {
        const Path field(at, key);
        if (!ids.is_array()) {
          r.Fail(field, "expected an array");
          return;
        }
        std::vector<NodeId> children;
        children.reserve(ids.items().size());
        for (size_t k = 0; k < ids.items().size(); ++k) {
          const Path p(field, k);
          NodeId child = r.IdValue(ids.items()[k], p, count, "node");
          // Unlike a single field, a list may not hold -1. After a failed IdValue the second error
          // is ignored, so the more exact message stays.
          if (child == kNoId) {
            r.Fail(p, "missing node id");
            return;
          }
          adopt(child, p);
          children.push_back(child);
        }
        n.lists.emplace_back(key, std::move(children));
      }
    }
    // Shared by the token and text members, which have the same form. Names and values are copied
    // into the node, because the element may be gone after this callback.
    auto texts = [&](std::string_view key, std::vector<std::pair<std::string, std::string>>& into) {
      if (const auto* ms = r.Members(v, key, path)) {
        for (const auto& [name, s] : *ms) {
          if (!s.is_string()) {
            const Path member(path, key);
            r.Fail(Path(member, name), "expected a string");
            return;
          }
          into.emplace_back(name, s.text());
        }
      }
    };
    texts("k", n.tokens);
    texts("x", n.texts);
    n.flags = r.Strings(v, "b", path);
    if (const auto* ps = r.Members(v, "p", path)) {
      const Path at(path, "p");
      for (const auto& [name, p] : *ps) {
        n.positions.emplace_back(name, r.IntValue(p, Path(at, name), 0, std::numeric_limits<int64_t>::max()));
      }
    }
  });
}

void ReadFiles(Reader& r, const json::Value& top, GoAnswer& out) {
  const Path answer("answer");
  const json::Value* files = r.Array(top, "files", answer);
  if (files == nullptr) return;
  const Path list("answer.files");
  // Does not start when reading the nodes failed, so the root check below looks only at nodes that
  // were fully read.
  for (size_t i = 0; i < files->items().size() && !r.err; ++i) {
    const json::Value& v = files->items()[i];
    const Path path(list, i);
    if (!r.Object(v, path)) return;
    GoFile f;
    f.name = r.String(v, "name", path);
    f.root = r.Id(v, "root", path, out.nodes.size(), "node");
    // Each file must start at a "*ast.File" node. The kNoId test comes first because kNoId is not
    // a usable index. An import's spec, in contrast, may be absent.
    if (f.root == kNoId || out.nodes[static_cast<size_t>(f.root)].kind != GoAst::File) {
      r.Fail(Reader::At(path, "root"), "not a *ast.File node");
      return;
    }
    f.package_name = r.String(v, "package_name", path);
    f.package_file = r.String(v, "package_file", path);
    if (const json::Value* imports = r.Array(v, "imports", path)) {
      const Path at(path, "imports");
      for (size_t k = 0; k < imports->items().size(); ++k) {
        const json::Value& iv = imports->items()[k];
        const Path ip(at, k);
        if (!r.Object(iv, ip)) return;
        GoImport imp;
        imp.spec = r.Id(iv, "spec", ip, out.nodes.size(), "node");
        imp.path = r.String(iv, "path", ip);
        imp.error = r.String(iv, "error", ip);
        f.imports.push_back(std::move(imp));
      }
    }
    out.files.push_back(std::move(f));
  }
}

// Keeps the pairs in written order and also fills `by_node`, which must already have one entry per
// node. If a node occurs twice, the list holds both pairs and the lookup gives the later one.
std::vector<std::pair<NodeId, ObjectId>> ReadPairs(Reader& r, const Elements& pairs, std::string_view key,
                                                   size_t nodes, size_t objects, std::vector<ObjectId>& by_node) {
  std::vector<std::pair<NodeId, ObjectId>> out;
  const Path info("answer.info");
  const Path at(info, key);
  out.reserve(pairs.size());
  pairs.ForEach(r, at, [&](size_t i, const json::Value& pair) {
    const Path p(at, i);
    if (!pair.is_array() || pair.items().size() != 2) {
      r.Fail(p, "expected [node, object]");
      return;
    }
    NodeId n = r.IdValue(pair.items()[0], Reader::At(p, 0), nodes, "node");
    ObjectId o = r.IdValue(pair.items()[1], Reader::At(p, 1), objects, "object");
    if (n == kNoId) {
      r.Fail(p, "missing node id");
      return;
    }
    // The object may be kNoId, while the node may not. go/types records some definitions without
    // an object, such as the name in a package clause. Such a pair stays in the list, but the
    // lookup cannot tell it from a node with no pair.
    out.emplace_back(n, o);
    by_node[static_cast<size_t>(n)] = o;
  });
  return out;
}

void ReadInfo(Reader& r, const AnswerParts& parts, GoAnswer& out) {
  size_t nodes = out.nodes.size();
  size_t objects = out.objects.size();
  size_t types = out.types.size();
  GoInfo& info = out.info;
  // These tables have one slot per node, so lookups need no search. Types and selections hold
  // positions in their own lists, while the other three hold object ids directly. kNoId marks
  // nodes without an entry.
  info.types_by_node.assign(nodes, kNoId);
  info.def_by_node.assign(nodes, kNoId);
  info.use_by_node.assign(nodes, kNoId);
  info.selection_by_node.assign(nodes, kNoId);
  info.implicit_by_node.assign(nodes, kNoId);
  info.types.reserve(parts.info_types.size());
  const Path typeList("answer.info.types");
  parts.info_types.ForEach(r, typeList, [&](size_t i, const json::Value& e) {
    const Path p(typeList, i);
    if (!r.Object(e, p)) return;
    GoTypeAndValue tv;
    tv.node = r.Id(e, "n", p, nodes, "node");
    if (tv.node == kNoId) {
      r.Fail(p, "missing node id");
      return;
    }
    tv.type = r.Id(e, "t", p, types, "type");
    tv.flags = static_cast<uint16_t>(r.Int(e, "m", p, 0, 0, 0xff));
    tv.value = r.Constant(e, "c", p);
    // The index is taken before the push_back, so the first record gets 0. The other way round,
    // each node would point one record too far.
    info.types_by_node[static_cast<size_t>(tv.node)] = static_cast<int32_t>(info.types.size());
    info.types.push_back(std::move(tv));
  });
  info.defs = ReadPairs(r, parts.info_defs, "defs", nodes, objects, info.def_by_node);
  info.uses = ReadPairs(r, parts.info_uses, "uses", nodes, objects, info.use_by_node);
  info.implicits = ReadPairs(r, parts.info_implicits, "implicits", nodes, objects, info.implicit_by_node);
  static constexpr std::array<std::string_view, 3> kinds = {"field", "method", "method_expr"};
  const Path selectionList("answer.info.selections");
  parts.info_selections.ForEach(r, selectionList, [&](size_t i, const json::Value& e) {
    const Path p(selectionList, i);
    if (!r.Object(e, p)) return;
    GoSelection s;
    s.node = r.Id(e, "n", p, nodes, "node");
    if (s.node == kNoId) {
      r.Fail(p, "missing node id");
      return;
    }
    s.kind = r.Enum<3, GoSelectionKind>(e, "kind", p, kinds, "selection kind");
    s.recv = r.Id(e, "recv", p, types, "type");
    s.object = r.Id(e, "obj", p, objects, "object");
    s.type = r.Id(e, "type", p, types, "type");
    if (const json::Value* idx = r.Array(e, "index", p)) {
      const Path at(p, "index");
      for (size_t k = 0; k < idx->items().size(); ++k) {
        s.index.push_back(static_cast<int32_t>(
            r.IntValue(idx->items()[k], Path(at, k), 0, std::numeric_limits<int32_t>::max())));
      }
    }
    s.indirect = r.Bool(e, "indirect", p);
    info.selection_by_node[static_cast<size_t>(s.node)] = static_cast<int32_t>(info.selections.size());
    info.selections.push_back(std::move(s));
  });
}

// Objects and types refer to each other: both lists are sized first.
void ReadObjects(Reader& r, const Elements& objs, GoAnswer& out) {
  size_t types = out.types.size();
  static constexpr std::array<std::string_view, 5> scopes = {"none", "universe", "package", "file", "local"};
  const Path list("answer.objects");
  objs.ForEach(r, list, [&](size_t i, const json::Value& v) {
    const Path p(list, i);
    if (!r.Object(v, p)) return;
    GoObject& o = out.objects[i];
    o.kind = r.Enum<8, GoObjectKind>(v, "kind", p, kObjectKindNames, "object kind");
    o.name = r.String(v, "name", p);
    if (const json::Value* pkg = r.Member(v, "pkg")) {
      // Set apart from the path and name, so an object without a package differs from one whose
      // package has an empty path.
      o.has_package = true;
      const Path pp(p, "pkg");
      o.package_path = r.String(*pkg, "path", pp);
      o.package_name = r.String(*pkg, "name", pp);
    }
    o.pos = r.Int(v, "pos", p, 0, 0);
    o.position = r.Position(v, "position", p, out.position_files.size());
    o.type = r.Id(v, "type", p, types, "type");
    // Tested first because Enum refuses an absent member, while here absence means no scope.
    o.scope = r.Member(v, "scope") ? r.Enum<5, GoScope>(v, "scope", p, scopes, "scope") : GoScope::None;
    o.exported = r.Bool(v, "exported", p);
    o.is_field = r.Bool(v, "field", p);
    o.embedded = r.Bool(v, "embedded", p);
    o.value = r.Constant(v, "value", p);
    if (const json::Value* imp = r.Member(v, "imported")) {
      const Path ip(p, "imported");
      o.imported_path = r.String(*imp, "path", ip);
      o.imported_name = r.String(*imp, "name", ip);
    }
    o.is_alias = r.Bool(v, "alias", p);
  });
}

void ReadTypes(Reader& r, const Elements& tys, GoAnswer& out) {
  size_t types = out.types.size();
  size_t objects = out.objects.size();
  static constexpr std::array<std::string_view, 3> dirs = {"both", "send", "recv"};
  const Path list("answer.types");
  tys.ForEach(r, list, [&](size_t i, const json::Value& v) {
    const Path p(list, i);
    if (!r.Object(v, p)) return;
    GoType& t = out.types[i];
    t.cls = r.Enum<13, GoTypeClass>(v, "class", p, kClassNames, "type class");
    t.text = r.String(v, "text", p);
    // Enum fails on an absent name, so "basic" is asked for only in this class. The channel
    // direction below is guarded in the same way. The remaining members are read for all classes
    // and stay empty where they are absent.
    if (t.cls == GoTypeClass::Basic) {
      t.basic = r.Enum<26, GoBasicKind>(v, "basic", p, kBasicNames, "basic kind");
      t.basic_info = static_cast<uint8_t>(r.Int(v, "info", p, 0, 0, 0x7f));
      t.basic_name = r.String(v, "name", p);
    }
    t.elem = r.Id(v, "elem", p, types, "type");
    t.key = r.Id(v, "key", p, types, "type");
    // No lower bound is set, so a negative length is accepted; go/types uses one for an array
    // whose length is unknown.
    t.length = r.Int(v, "len", p, 0);
    if (t.cls == GoTypeClass::Chan) t.dir = r.Enum<3, GoChanDir>(v, "dir", p, dirs, "channel direction");
    t.fields = r.Ids(v, "fields", p, objects, "object");
    t.tags = r.Strings(v, "tags", p);
    t.vars = r.Ids(v, "vars", p, objects, "object");
    t.recv = r.Id(v, "recv", p, objects, "object");
    t.params = r.Ids(v, "params", p, objects, "object");
    t.results = r.Ids(v, "results", p, objects, "object");
    t.variadic = r.Bool(v, "variadic", p);
    t.type_params = r.Ids(v, "type_params", p, types, "type");
    t.recv_type_params = r.Ids(v, "recv_type_params", p, types, "type");
    t.methods = r.Ids(v, "methods", p, objects, "object");
    t.embedded = r.Ids(v, "embedded", p, types, "type");
    t.object = r.Id(v, "obj", p, objects, "object");
    t.underlying = r.Id(v, "underlying", p, types, "type");
    t.origin = r.Id(v, "origin", p, types, "type");
    t.type_args = r.Ids(v, "type_args", p, types, "type");
    t.index = static_cast<int32_t>(r.Int(v, "index", p, 0, 0, std::numeric_limits<int32_t>::max()));
    t.constraint = r.Id(v, "constraint", p, types, "type");
    if (const json::Value* terms = r.Array(v, "terms", p)) {
      const Path at(p, "terms");
      for (size_t k = 0; k < terms->items().size(); ++k) {
        const Path tp(at, k);
        if (!r.Object(terms->items()[k], tp)) return;
        GoUnionTerm term;
        term.tilde = r.Bool(terms->items()[k], "tilde", tp);
        term.type = r.Id(terms->items()[k], "type", tp, types, "type");
        t.terms.push_back(term);
      }
    }
    // A struct may leave out its tags altogether, but otherwise needs one for each field, so that
    // tags and fields can be matched by index. Three fields with two tags fail.
    if (t.cls == GoTypeClass::Struct && !t.tags.empty() && t.tags.size() != t.fields.size()) {
      r.Fail(Reader::At(p, "tags"), "not one tag per field");
    }
  });
}

void ReadContext(Reader& r, const json::Value& top, GoPackageContext& c) {
  const json::Value* v = r.Member(top, "context");
  if (v == nullptr) return;
  const Path p("answer.context");
  if (!r.Object(*v, p)) return;
  c.package_name = r.String(*v, "package", p);
  c.source_path = r.String(*v, "source_path", p);
  c.module_root = r.String(*v, "module_root", p);
  c.module_path = r.String(*v, "module_path", p);
  c.module_resolved = r.Bool(*v, "module_resolved", p);
  c.files = r.Strings(*v, "files", p);
  c.goos = r.String(*v, "goos", p);
  c.goarch = r.String(*v, "goarch", p);
  c.build_tags = r.Strings(*v, "build_tags", p);
}

// GoNode::List returns a reference, so the empty result needs an object that outlives the call.
const std::vector<NodeId> kNoNodes;

}  // namespace

std::string_view GoAstName(GoAst kind) { return kAstNames[static_cast<size_t>(kind)]; }

// A linear search over the name table; the index found is the GoAst value. An unknown name gives
// nullopt, which ReadNodes turns into an error.
std::optional<GoAst> GoAstFromName(std::string_view name) {
  for (size_t i = 0; i < kAstNames.size(); ++i) {
    if (kAstNames[i] == name) return static_cast<GoAst>(i);
  }
  return std::nullopt;
}

NodeId GoNode::Child(std::string_view field) const {
  for (const auto& [name, id] : fields) {
    if (name == field) return id;
  }
  return kNoId;
}

// An absent list and a written empty list look the same to the caller. The reference otherwise
// points into this node and ends with it. As in the other lookups here, the first entry with the
// name wins.
const std::vector<NodeId>& GoNode::List(std::string_view field) const {
  for (const auto& [name, ids] : lists) {
    if (name == field) return ids;
  }
  return kNoNodes;
}

// The result is a view of the node's own string and must not outlive the node or a change to its
// tokens. An empty view may mean an absent token or an empty one.
std::string_view GoNode::Token(std::string_view field) const {
  for (const auto& [name, text] : tokens) {
    if (name == field) return text;
  }
  return {};
}

std::string_view GoNode::Text(std::string_view field) const {
  for (const auto& [name, text] : texts) {
    if (name == field) return text;
  }
  return {};
}

bool GoNode::Flag(std::string_view field) const {
  return std::find(flags.begin(), flags.end(), field) != flags.end();
}

int64_t GoNode::PositionOf(std::string_view field) const {
  for (const auto& [name, p] : positions) {
    if (name == field) return p;
  }
  // Zero is go/token's NoPos, so an absent position reads as Go's "no position".
  return 0;
}

std::string_view GoAnswer::FileName(const GoPosition& p) const {
  if (p.file < 0 || static_cast<size_t>(p.file) >= position_files.size()) return {};
  return position_files[static_cast<size_t>(p.file)];
}

namespace {
template <class T>
T ByNode(const std::vector<T>& table, NodeId node, T none) {
  // The sign test guards the cast, so kNoId can be passed in directly and gives `none`. The tables
  // are empty in an answer that carries only a parse error, and each lookup then falls through to
  // `none` as well.
  if (node < 0 || static_cast<size_t>(node) >= table.size()) return none;
  return table[static_cast<size_t>(node)];
}
}  // namespace

// The pointer leads into `info.types`, so it lasts only as long as the answer and that list stay
// unchanged. A node without a record gives null.
const GoTypeAndValue* GoAnswer::TypeAndValueOf(NodeId node) const {
  int32_t i = ByNode(info.types_by_node, node, kNoId);
  return i == kNoId ? nullptr : &info.types[static_cast<size_t>(i)];
}

TypeId GoAnswer::TypeOf(NodeId node) const {
  const GoTypeAndValue* tv = TypeAndValueOf(node);
  // Gives kNoId both for a node without a record and for a record that has no type. TypeAndValueOf
  // tells the two apart.
  return tv == nullptr ? kNoId : tv->type;
}

ObjectId GoAnswer::DefOf(NodeId node) const { return ByNode(info.def_by_node, node, kNoId); }
ObjectId GoAnswer::UseOf(NodeId node) const { return ByNode(info.use_by_node, node, kNoId); }

ObjectId GoAnswer::ObjectOf(NodeId node) const {
  ObjectId d = DefOf(node);
  // The definition comes first, as in go/types' own ObjectOf. A node whose definition has no
  // object falls back to its use.
  return d != kNoId ? d : UseOf(node);
}

const GoSelection* GoAnswer::SelectionOf(NodeId node) const {
  int32_t i = ByNode(info.selection_by_node, node, kNoId);
  return i == kNoId ? nullptr : &info.selections[static_cast<size_t>(i)];
}

ObjectId GoAnswer::ImplicitOf(NodeId node) const { return ByNode(info.implicit_by_node, node, kNoId); }

namespace {

Result<GoAnswer> Decode(Reader& r, const AnswerParts& parts) {
  const json::Value& answer = *parts.top;
  GoAnswer out;
  if (!r.Object(answer, "answer")) return r.err;
  // Read ahead of the parse error, so the context is filled even when the answer stops there.
  ReadContext(r, answer, out.context);
  out.parse_error = r.String(answer, "parse_error", "answer");
  if (r.err) return r.err;
  // An answer with a parse error is a valid result and not a failure. It returns with only the
  // context and the error text filled, before the check that demands at least one file.
  if (!out.parse_error.empty()) return out;
  // Must come before ReadNodes, which checks the file id of each position against the number of
  // names read here.
  out.position_files = r.Strings(answer, "position_files", "answer");
  ReadNodes(r, parts.nodes, out);
  ReadFiles(r, answer, out);
  // Checked before the test for no files, so a broken node list is reported with its own place and
  // not as a missing file.
  if (r.err) return r.err;
  if (out.files.empty()) return Error::New("go answer: answer.files: no file");
  out.build_constrained = r.Bool(answer, "build_constrained", "answer");
  out.typechecked = r.Bool(answer, "typechecked", "answer");
  out.bodies_skipped = r.Bool(answer, "bodies_skipped", "answer");
  out.type_error = r.String(answer, "type_error", "answer");
  out.boundary_error = r.Bool(answer, "boundary_error", "answer");
  // Objects name types and types name objects, so neither can be read first with a complete list
  // to check against. Giving both their final size up front makes the id checks right in both
  // readers.
  out.objects.resize(parts.objects.size());
  out.types.resize(parts.types.size());
  ReadObjects(r, parts.objects, out);
  ReadTypes(r, parts.types, out);
  ReadInfo(r, parts, out);
  if (r.err) return r.err;
  return out;
}

}  // namespace

Result<GoAnswer> DecodeGoAnswer(const json::Value& answer) {
  Reader r;
  AnswerParts parts;
  parts.top = &answer;
  if (!r.Object(answer, "answer")) return r.err;
  parts.nodes = Elements::Of(r, answer, "nodes", "answer");
  parts.objects = Elements::Of(r, answer, "objects", "answer");
  parts.types = Elements::Of(r, answer, "types", "answer");
  if (const json::Value* info = r.Member(answer, "info"); info != nullptr && r.Object(*info, "answer.info")) {
    parts.info_types = Elements::Of(r, *info, "types", "answer.info");
    parts.info_defs = Elements::Of(r, *info, "defs", "answer.info");
    parts.info_uses = Elements::Of(r, *info, "uses", "answer.info");
    parts.info_selections = Elements::Of(r, *info, "selections", "answer.info");
    parts.info_implicits = Elements::Of(r, *info, "implicits", "answer.info");
  }
  // Elements::Of leaves a wrongly typed list empty and notes the error in `r`, so decoding stops
  // here and does not go on with empty lists.
  if (r.err) return r.err;
  return Decode(r, parts);
}

// Works in two passes: the first finds where the members and list elements begin and end, the
// second parses them singly in Decode. The views in `parts` point into `text`, which must stay
// alive until this returns.
Result<GoAnswer> DecodeGoAnswerText(std::string_view text) {
  std::vector<std::pair<std::string, std::string_view>> members;
  QM_TRY(ScanObject(text, members));
  AnswerParts parts;
  parts.owned = json::Value::Object();
  parts.top = &parts.owned;
  auto spans = [](std::string_view array, std::string_view path, Elements& into) -> Error {
    std::vector<std::string_view> items;
    if (Error e = ScanArray(array, items); e) {
      // Errors from ScanArray begin with "go answer: ", which is 11 characters. They are cut off
      // so that the place fits in between: "go answer: answer.nodes: value cut short at offset 3".
      // Changing the prefix in Broken means changing this number.
      return Error::Wrap(Sprintf("go answer: %s: %s", path, e.Text().substr(11)), e);
    }
    into = Elements::Spans(std::move(items));
    return Error();
  };
  for (const auto& [key, value] : members) {
    if (key == "nodes" || key == "objects" || key == "types") {
      QM_TRY(spans(value, "answer." + key, key == "nodes" ? parts.nodes : key == "objects" ? parts.objects : parts.types));
      continue;
    }
    if (key == "info") {
      std::vector<std::pair<std::string, std::string_view>> lists;
      QM_TRY(ScanObject(value, lists));
      for (const auto& [list, array] : lists) {
        Elements* into = list == "types"        ? &parts.info_types
                         : list == "defs"       ? &parts.info_defs
                         : list == "uses"       ? &parts.info_uses
                         : list == "selections" ? &parts.info_selections
                         : list == "implicits"  ? &parts.info_implicits
                                                : nullptr;
        // A list with another name is passed over without a look at its content.
        if (into != nullptr) QM_TRY(spans(array, "answer.info." + list, *into));
      }
      continue;
    }
    // The remaining members are small and are parsed whole into `owned`, where Decode finds them
    // by name through `top`, just as it does in an answer that was parsed in one piece.
    auto parsed = json::Parse(value, json::ParseOptions{.exactly_one = true, .max_depth = 64});
    if (!parsed.ok()) return Error::Wrap("go answer: answer." + key + ": " + parsed.error().Text(), parsed.error());
    parts.owned.Set(key, std::move(*parsed));
  }
  Reader r;
  return Decode(r, parts);
}

// A frame is an object holding either an "error" text or an "answer". An error decides the result
// wherever it stands among the members, because the loop returns at once while an answer is only
// remembered.
Result<GoAnswer> DecodeGoAnswerFrame(std::string_view payload) {
  std::vector<std::pair<std::string, std::string_view>> members;
  if (Error e = ScanObject(payload, members); e) return Error::Wrap("go helper: unreadable answer: " + e.Text(), e);
  std::string_view answer;
  for (const auto& [key, value] : members) {
    if (key == "error") {
      auto text = json::Parse(value);
      if (!text.ok() || !text->is_string()) return Error::New("go helper: unreadable error of an answer");
      // The helper's message is passed on without a prefix of its own, unlike the errors raised
      // here.
      return Error::New(text->text());
    }
    if (key == "answer") answer = value;
  }
  // A scanned value has at least one character, so an empty view can only mean that there was no
  // "answer" member. An answer written as null gets past this test and fails in
  // DecodeGoAnswerText, which expects an object.
  if (answer.empty()) return Error::New("go helper: answer without a result");
  return DecodeGoAnswerText(answer);
}

}  // namespace qm::gofront
