/*
 * Writes a semantic program as SP text and reads SP or SE text back. Writing puts each top-level
 * JSON member on a field line, sorted by key, followed by the whole JSON quoted as canonical_json.
 * Reading pulls lines from a LineReader: the header, the opening line, then key = value entries
 * that are gathered as a payload, named fields or numbered compact fields. After the closing brace
 * a payload goes to the semantic JSON parser; without one, the gathered fields go to
 * parseStructuredSemanticDocument.
 */
#include "backend/modules/sp_forms.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "backend/modules/se_text.h"
#include "backend/modules/sp_assign.h"
#include "backend/modules/sp_value.h"
#include "backend/uast/semantic_json.h"
#include "support/format.h"
#include "support/json.h"
#include "support/unicode.h"

namespace qm {

namespace {

constexpr std::string_view kSPNotice =
    "# Quillmorph semantic program, SP text: the canonical_json line is what is read";

bool IsJSONSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The end of the JSON value starting at `pos` of a text already known to be
// valid JSON.
size_t SkipJSONValue(std::string_view s, size_t pos) {
  // For [1,"]"] the depth is 1 after the first bracket, the bracket inside the string is ignored,
  // and the last one brings the depth to 0, so the index just after it is returned. A bare 12 ends
  // at the comma, closing bracket or space that follows, which is not consumed.
  int depth = 0;
  bool in_string = false;
  for (size_t i = pos; i < s.size(); ++i) {
    char c = s[i];
    if (in_string) {
      if (c == '\\') {
        // Steps over the escaped character, so an escaped quote does not end the string.
        ++i;
      } else if (c == '"') {
        in_string = false;
        // At depth 0 the string is the whole value; deeper down it is only a part of a container.
        if (depth == 0) return i + 1;
      }
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '{':
      case '[': ++depth; break;
      case '}':
      case ']':
        if (depth == 0) return i;  // the end of a scalar before a closing bracket
        if (--depth == 0) return i + 1;
        break;
      case ',':
        if (depth == 0) return i;
        break;
      default:
        if (depth == 0 && IsJSONSpace(c)) return i;
        break;
    }
  }
  return s.size();
}

// The raw text of each top-level member value of a JSON object text, in the
// order of `object`'s members (the same text parsed).
std::vector<std::string_view> MemberTexts(std::string_view s, const json::Value& object) {
  std::vector<std::string_view> texts;
  texts.reserve(object.members().size());
  // Relies on s being a valid object, where only white space can stand before the first brace.
  size_t i = s.find('{') + 1;
  for (size_t m = 0; m < object.members().size(); ++m) {
    while (i < s.size() && s[i] != '"') ++i;
    // Skipping the key as a JSON string keeps a colon or an escaped quote inside it from being
    // taken for the separator.
    i = SkipJSONValue(s, i);  // the key
    while (i < s.size() && s[i] != ':') ++i;
    ++i;
    while (i < s.size() && IsJSONSpace(s[i])) ++i;
    size_t end = SkipJSONValue(s, i);
    // The views point into s and must not outlive it. For {"a": [1, 2]} the single view is [1, 2],
    // with its inner spacing kept.
    texts.push_back(s.substr(i, end - i));
    i = end;
  }
  return texts;
}

// The lines of a text and the reader's position: taking the next line skips
// empty and comment lines and trims the one returned; `number` is the
// number (from 1) of the last line consumed.
class LineReader {
 public:
  // Holds views into data, which must outlive the reader and the lines it returns. The rest after
  // the last line break is a line too, even when empty.
  explicit LineReader(std::string_view data) {
    size_t start = 0;
    while (true) {
      size_t end = data.find('\n', start);
      if (end == std::string_view::npos) {
        lines_.push_back(data.substr(start));
        break;
      }
      lines_.push_back(data.substr(start, end - start));
      start = end + 1;
    }
  }

  std::optional<std::string_view> Take() {
    while (next_ < lines_.size()) {
      std::string_view line = unicode::TrimSpace(lines_[next_]);
      ++next_;
      number_ = static_cast<int64_t>(next_);
      if (line.empty() || line[0] == '#') continue;
      return line;
    }
    return std::nullopt;
  }

  int64_t number() const { return number_; }

 private:
  std::vector<std::string_view> lines_;
  size_t next_ = 0;
  int64_t number_ = 0;
};

// Splits on runs of Unicode white space, so no field is empty: "sp   1" gives "sp" and "1". start
// is npos between fields, and stepping by the decoded size keeps multi-byte characters whole.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0, start = std::string_view::npos;
  while (i < line.size()) {
    unicode::Decoded d = unicode::DecodeRune(line, i);
    bool space = unicode::IsSpace(d.rune);
    if (space && start != std::string_view::npos) {
      fields.push_back(line.substr(start, i - start));
      start = std::string_view::npos;
    } else if (!space && start == std::string_view::npos) {
      start = i;
    }
    i += static_cast<size_t>(d.size);
  }
  if (start != std::string_view::npos) fields.push_back(line.substr(start));
  return fields;
}

size_t Count(std::string_view s, char c) { return static_cast<size_t>(std::count(s.begin(), s.end(), c)); }

// An entry such as f3, kept by its number until the block ends, because the field_keys line that
// names it may come later.
struct CompactMember {
  int64_t index;
  spValue value;
};

}  // namespace

Result<std::string> spFromSemanticJSON(std::string_view semantic_json) {
  json::ParseOptions one;
  // MemberTexts does no validation of its own, so the text must have parsed as a single object
  // before it is scanned.
  one.exactly_one = true;
  QM_TRY_ASSIGN(json::Value top, json::Parse(semantic_json, one));
  if (!top.is_object()) return json::TypeMismatch(top, "", "map[string]json.RawMessage");
  std::string language;
  // A language that is absent, empty or not a string falls back to language_profile; failing that
  // too, the name stays empty.
  if (const json::Value* l = top.Find("language"); l != nullptr && l->is_string() && !l->text().empty()) {
    language = l->text();
  } else if (const json::Value* p = top.Find("language_profile"); p != nullptr && p->is_string()) {
    language = p->text();
  }
  std::vector<std::string_view> texts = MemberTexts(semantic_json, top);
  // The map puts the field lines in byte order of their keys, whatever their order in the input.
  std::map<std::string, std::string_view> members;
  for (size_t i = 0; i < texts.size(); ++i) members[top.members()[i].first] = texts[i];

  std::string out;
  // Room for the JSON twice, once as field lines and once quoted, plus the fixed lines.
  out.reserve(semantic_json.size() * 2 + 256);
  out += kSPNotice;
  out += "\nsp 1\nprogram {\n    schema = 1\n    source_language = ";
  out += Quote(language);
  out += "\n";
  for (const auto& [key, text] : members) {
    out += "    field.";
    out += key;
    out += " = ";
    out += text;
    out += "\n";
  }
  out += "    canonical_json = ";
  // Quotes the input text itself, not the parsed value written out anew.
  out += Quote(semantic_json);
  out += "\n}\n";
  return out;
}

Result<std::string> MarshalSemanticSP(SemanticProgram* program) {
  QM_TRY_ASSIGN(std::string semantic_json, MarshalSemanticJSON(program));
  return spFromSemanticJSON(semantic_json);
}

Result<std::shared_ptr<SemanticProgram>> ParseSemanticSP(std::string_view data) {
  LineReader reader(data);

  auto header = reader.Take();
  std::vector<std::string_view> words = header ? Fields(*header) : std::vector<std::string_view>{};
  if (words.size() != 2 || (words[0] != "sp" && words[0] != "se")) {
    return Errorf("semantic:%d: expected 'sp <version>' or 'se <version>'", reader.number());
  }
  // SE is the wider form: it also allows native sections, values that run over several lines and a
  // built-in list of compact keys.
  const bool se = words[0] == "se";
  int64_t version = 0;
  if (!parseDecimalInteger(words[1], version) || version != 1) {
    return Errorf("sp:%d: unsupported SP version %q", reader.number(), words[1]);
  }
  auto open = reader.Take();
  // The trimmed line must match exactly, so a second space before the brace is rejected.
  if (!open || *open != "program {") return Errorf("sp:%d: expected program block", reader.number());

  std::map<std::string, spValue> structured;
  std::vector<CompactMember> compact;
  std::vector<std::string> compact_keys;
  // Position in this list gives a key its number. In SP text the first name in field_keys is f0;
  // in SE text names from field_keys are numbered after the known keys.
  if (se) compact_keys = semanticSEKnownKeys();
  std::set<std::string, std::less<>> seen;
  int64_t schema = 0;
  std::string payload;
  bool legacy = false;
  bool closed = false;
  // Each "ranges" entry becomes a value of its own: one budget for the text.
  int64_t ranges_budget = kSPMaxRangesDimension;

  while (auto next = reader.Take()) {
    std::string_view line = *next;
    if (line == "}") {
      closed = true;
      break;
    }
    // The test for = keeps an entry whose value opens with a brace out of this branch. back() is
    // valid because Take never returns an empty line.
    if (se && line.find('=') == std::string_view::npos && line.back() == '{') {
      // A native section: skipped up to its balancing close.
      int64_t depth = 1;
      while (depth > 0) {
        auto inner = reader.Take();
        if (!inner) return Errorf("se:%d: unterminated native section", reader.number());
        // Every brace on the line counts, so "} else {" nets 0 and leaves the depth as it was.
        depth += static_cast<int64_t>(Count(*inner, '{')) - static_cast<int64_t>(Count(*inner, '}'));
      }
      continue;
    }
    // The first = separates key and value; later ones belong to the value.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Errorf("sp:%d: expected key = value", reader.number());
    std::string key(unicode::TrimSpace(line.substr(0, eq)));
    std::string value(unicode::TrimSpace(line.substr(eq + 1)));
    if (se) {
      bool in_string = false, escaped = false;
      // A positive balance means that brackets are still open, so more lines are joined on. The
      // same two flags go into each scan, since a string's state must carry over to the next line.
      int64_t balance = nativeSEScanBalance(value, in_string, escaped);
      while (balance > 0) {
        auto more = reader.Take();
        if (!more) return Errorf("se:%d: unterminated structured value", reader.number());
        // A space takes the place of the line break. Empty and comment lines inside the value
        // never get here, as Take drops them.
        value.push_back(' ');
        value.append(*more);
        balance += nativeSEScanBalance(*more, in_string, escaped);
      }
    }
    // Keys are compared as written, before any "field." prefix is removed.
    if (!seen.insert(key).second) return Errorf("sp:%d: duplicate program field %q", reader.number(), key);

    int64_t number = 0;
    if (key == "schema") {
      if (!parseDecimalInteger(value, schema)) return Errorf("sp:%d: invalid schema", reader.number());
    } else if (key == "field_keys") {
      auto keys = parseSPValue(value);
      if (!keys.ok()) return Errorf("se:%d: invalid field_keys", reader.number());
      if (keys->kind != spValue::Kind::List) return Errorf("se:%d: field_keys must be an array", reader.number());
      for (const spValue& k : keys->items) {
        if (k.kind != spValue::Kind::String) {
          return Errorf("se:%d: field_keys entries must be strings", reader.number());
        }
        compact_keys.push_back(k.text);
      }
    } else if (key == "canonical_json") {
      auto text = unquoteSPString(value);
      if (!text.ok()) return Errorf("sp:%d: invalid canonical_json", reader.number());
      payload = std::move(*text);
      // Both payload entries set payload and legacy together, so the later line decides which
      // decoder runs.
      legacy = false;
    } else if (key == "source_language") {
      // Only the quoting is checked; the value is not kept.
      if (!unquoteSPString(value).ok()) return Errorf("sp:%d: invalid source_language", reader.number());
    } else if (key == "semantic_json_base64") {
      auto text = unquoteSPString(value);
      if (!text.ok()) return Errorf("sp:%d: invalid semantic_json_base64", reader.number());
      payload = std::move(*text);
      legacy = true;
    } else if (key.size() > 1 && key[0] == 'f' && parseDecimalInteger(std::string_view(key).substr(1), number)) {
      auto parsed = parseSPValue(value);
      if (!parsed.ok()) return Errorf("se:%d: invalid compact field", reader.number());
      compact.push_back({number, std::move(*parsed)});
    } else {
      // The prefix is optional: "field.types" and "types" both name the member types.
      std::string name = key.rfind("field.", 0) == 0 ? key.substr(6) : key;
      if (name.empty()) return Errorf("semantic:%d: empty program field", reader.number());
      auto parsed = se ? parseNativeSEValue(value, &ranges_budget) : parseSPValue(value);
      if (!parsed.ok()) return Errorf("sp:%d: invalid semantic field %q: %w", reader.number(), name, parsed.error());
      structured[name] = std::move(*parsed);
    }
  }

  // Compact members in line order; a later one for the same key wins.
  for (CompactMember& member : compact) {
    // With three keys, f0 to f2 are in range and f3 fails. The check waits until here because the
    // list is complete only after the last line.
    if (member.index < 0 || member.index >= static_cast<int64_t>(compact_keys.size())) {
      return Errorf("se:%d: compact field index out of range", reader.number());
    }
    // Stored after the named fields, so a compact value replaces a named one for the same key.
    structured[compact_keys[static_cast<size_t>(member.index)]] = std::move(member.value);
  }
  // An SE text may leave out its version, which then counts as 1. This also means structured is
  // never empty for SE, so the test for missing content below matters only for SP.
  if (se && structured.count("schema_version") == 0) structured["schema_version"] = spValue::Number(1);
  // schema starts at 0, so a block without a schema line fails here too. A legacy payload counts
  // as content even when empty, which leaves the verdict to its decoder.
  if (!closed || schema != 1 || (payload.empty() && !legacy && structured.empty())) {
    return Errorf("sp:%d: incomplete program block", reader.number());
  }
  // Blank and comment lines may still follow the closing brace, since Take skips them.
  if (reader.Take()) return Errorf("sp:%d: trailing content after program block", reader.number());

  if (legacy) {
    auto bytes = decodeLegacyBase64(payload);
    if (!bytes.ok()) return Errorf("sp:%d: invalid semantic payload: %w", reader.number(), bytes.error());
    return ParseSemanticJSON(*bytes);
  }
  // A payload outranks the gathered fields: in a text from spFromSemanticJSON the field lines must
  // parse, but their values go no further.
  if (!payload.empty()) return ParseSemanticJSON(payload);
  return parseStructuredSemanticDocument(structured);
}

}  // namespace qm
