/*
 * Writes package manifests as indented JSON and reads them back, hashes a package's file records,
 * and turns a package name into one fit for a directory. The functions share no state and need no
 * order of calls.
 */
#include "backend/modules/package_manifest.h"

#include "support/hash.h"

namespace qm {

Result<std::string> marshalPackageManifest(const SemanticPackageManifest& manifest) {
  // Marshal's text is parsed back into a Value because the indenting writer works on a Value, not
  // on the struct.
  QM_TRY_ASSIGN(std::string compact, json::Marshal(manifest));
  QM_TRY_ASSIGN(json::Value value, json::Parse(compact));
  return json::Write(value, "  ");
}

Result<SemanticPackageManifest> parsePackageManifest(std::string_view text) {
  SemanticPackageManifest manifest;
  // Clears the struct's default of 1 before decoding, so that text without a schema_version is not
  // taken for version 1.
  manifest.SchemaVersion = 0;
  QM_TRY(json::Unmarshal(text, manifest, json::DecodeMode::Lenient));
  return manifest;
}

std::string packageHash(const std::vector<SemanticPackageFile>& files) {
  std::string stream;
  // Order counts: the same files listed in another order give another hash.
  for (const SemanticPackageFile& file : files) {
    stream += file.Path;
    auto raw = HexDecode(file.SourceHash);
    stream += raw.ok() && raw->size() == 32 ? *raw : file.SourceHash;
  }
  return Sha256Hex(stream);
}

namespace {

bool Blank(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Length of the UTF-8 sequence at `i`, or 0 for an invalid byte.
size_t Utf8Length(std::string_view s, size_t i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  // Lead bytes from 0xF5 up fall into the 3 branch here; the next line turns them away.
  size_t n = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
  if (c >= 0xF5) return 0;
  if (n == 0 || i + n > s.size()) return 0;
  for (size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

// For example " .my.lib! " is trimmed to "my.lib!", mapped to "my-lib-" and trimmed again to
// "my-lib".
std::string SafeModuleName(std::string_view name) {
  while (!name.empty() && Blank(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
  while (!name.empty() && Blank(static_cast<unsigned char>(name.back()))) name.remove_suffix(1);
  while (!name.empty() && name.front() == '.') name.remove_prefix(1);
  while (!name.empty() && name.back() == '.') name.remove_suffix(1);
  std::string out;
  for (size_t i = 0; i < name.size();) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c < 0x80) {
      bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
      out.push_back(keep ? static_cast<char>(c) : '-');
      ++i;
      continue;
    }
    size_t n = Utf8Length(name, i);
    out.push_back('-');
    i += n == 0 ? 1 : n;
  }
  size_t b = 0;
  size_t e = out.size();
  while (b < e && (out[b] == '-' || out[b] == '_')) ++b;
  while (e > b && (out[e - 1] == '-' || out[e - 1] == '_')) --e;
  out = out.substr(b, e - b);
  return out.empty() ? "module" : out;
}

}  // namespace qm
