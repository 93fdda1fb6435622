/*
 * Writes a semantic program as SE text by way of its semantic JSON. The JSON object is parsed and
 * its members are sorted by key and written one to a line between a fixed head and a closing
 * brace, which is the compact form. The readable form is made from that compact text, not from the
 * program: each line is split at its first "=", the value is read back and then laid out over
 * indented lines. The second step therefore depends on the first keeping every member on a single
 * line.
 */
#include "backend/modules/se_text.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "backend/modules/sp_value.h"
#include "backend/uast/semantic_json.h"
#include "support/json.h"
#include "support/unicode.h"

namespace qm {

namespace {

constexpr std::string_view kSETitle = "# Quillmorph semantic program, SE text";
constexpr std::string_view kSENotice = "# Written by crossprobe; lines starting with # are comments";

// The keys are taken from the member table of the document record, so a member added there is
// known here without further work. They must be sorted for the binary search in
// semanticSEFromJSON. A new key also moves the position of those sorted after it.
std::vector<std::string> KnownKeysFromMemberTable() {
  std::vector<std::string> keys;
  std::apply([&](const auto&... spec) { (keys.emplace_back(spec.key), ...); },
             json::RecordTraits<UniversalASTDocument>::members<>());
  std::sort(keys.begin(), keys.end());
  return keys;
}

// The readable layout sets these members apart with a blank line; they are written like the others
// otherwise.
bool IsSectionKey(std::string_view key) {
  static constexpr std::string_view kSections[] = {"contracts",      "evidence",  "extensions",    "metadata",
                                                   "nodes",          "relations", "type_contract", "type_graph",
                                                   "type_relations", "type_table"};
  return std::find(std::begin(kSections), std::end(kSections), key) != std::end(kSections);
}

}  // namespace

const std::vector<std::string>& semanticSEKnownKeys() {
  static const std::vector<std::string> keys = KnownKeysFromMemberTable();
  return keys;
}

Result<std::string> semanticSEFromJSON(std::string_view semantic_json, bool preserve_source) {
  json::ParseOptions one;
  one.exactly_one = true;
  QM_TRY_ASSIGN(json::Value top, json::Parse(semantic_json, one));
  if (!top.is_object()) return json::TypeMismatch(top, "", "map[string]json.RawMessage");
  std::map<std::string, const json::Value*> members;
  // The map puts the members in byte order of their keys and keeps the last of a repeated key. It
  // holds pointers into `top`, which has to outlive it.
  for (const json::Member& m : top.members()) members[m.first] = &m.second;

  const auto& known = semanticSEKnownKeys();
  std::string out;
  out.reserve(semantic_json.size() + semantic_json.size() / 4 + 128);
  out += kSETitle;
  out += "\n";
  out += kSENotice;
  out += "\nse 1\nprogram {\nschema=1\n";
  for (const auto& [key, value] : members) {
    if (key == "surface" && !preserve_source) continue;
    // The head has already written the schema line.
    if (key == "schema_version") continue;
    // A key outside the document record is marked: "foo" is written as "field.foo".
    if (!std::binary_search(known.begin(), known.end(), key)) out += "field.";
    out += key;
    out += "=";
    // A facet of numbers shrinks to index ranges. Everything else, including a facet of another
    // shape, takes the general notation; the "plain" error just selects that branch and is not
    // reported.
    auto ranges = key == "language_facet" ? renderFacetRanges(*value) : Result<std::string>(Error::New("plain"));
    out += ranges.ok() ? *ranges : renderNativeSEAny(*value);
    out += "\n";
  }
  out += "}\n";
  return out;
}

std::string readableSEFromCompact(std::string_view compact) {
  std::string out;
  out.reserve(compact.size() * 2);
  bool section_written = false;
  size_t start = 0;
  // The last line need not end in a newline, hence <=. The empty piece after a final newline is
  // dropped with the other blank lines.
  while (start <= compact.size()) {
    size_t end = compact.find('\n', start);
    if (end == std::string_view::npos) end = compact.size();
    std::string_view raw = compact.substr(start, end - start);
    start = end + 1;
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    std::string_view line = unicode::TrimSpace(raw);
    if (line.empty()) continue;
    if (line == "program {" || line == "}" || line == "se 1" || line[0] == '#') {
      out += line;
      out += "\n";
      continue;
    }
    if (line == "schema=1") {
      out += "    schema = 1\n";
      continue;
    }
    size_t eq = line.find('=');
    std::string_view key = unicode::TrimSpace(line.substr(0, eq));
    // Only the first "=" divides the line, as the value may hold more of them. A line without one
    // becomes a key with an empty value.
    std::string_view value =
        eq == std::string_view::npos ? std::string_view() : unicode::TrimSpace(line.substr(eq + 1));
    if (IsSectionKey(key)) {
      // The blank line goes between sections, so the first one gets none.
      if (section_written) out += "\n";
      section_written = true;
    }
    out += "    ";
    out += key;
    out += " = ";
    auto parsed = parseNativeSEValue(value);
    // The 4 is the column of the key, so a closing bracket lines up beneath it. A ranges value has
    // become a list of zeros and ones by now and is laid out as such.
    out += parsed.ok() ? prettySEValue(*parsed, 4) : std::string(value);
    out += "\n";
  }
  return out;
}

Result<std::string> marshalSemanticSE(SemanticProgram* program, bool preserve_source) {
  QM_TRY_ASSIGN(std::string semantic_json, MarshalSemanticJSON(program));
  return semanticSEFromJSON(semantic_json, preserve_source);
}

Result<std::string> MarshalSemanticSEReadable(SemanticProgram* program) {
  QM_TRY_ASSIGN(std::string compact, marshalSemanticSE(program, false));
  return readableSEFromCompact(compact);
}

}  // namespace qm
