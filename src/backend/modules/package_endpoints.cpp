/*
 * Turns an optional settings file into the set of registry bases, and escapes text for use in
 * URLs. LoadPackageEndpoints finds the file through the environment and hands its text to
 * ParsePackageEndpoints, which starts from the defaults and overwrites one field for each JSON
 * member it meets. The first bad member ends the parse with an error, so a caller gets a complete
 * set or none. Both public escape functions run the same loop in Escape and differ only in its
 * path flag.
 */
#include "backend/modules/package_endpoints.h"

#include <cstdlib>
#include <utility>

#include "backend/modules/module_fs.h"
#include "support/format.h"
#include "support/json.h"

namespace qm {

namespace {

struct Setting {
  const char* name;
  std::string PackageEndpoints::*member;
};

// Names are compared exactly, letter case included. A base added to PackageEndpoints can be
// overridden only once it has a row here; until then its name is refused as unknown.
constexpr Setting kSettings[] = {
    {"rMetadataBase", &PackageEndpoints::rMetadataBase},
    {"rArchiveBase", &PackageEndpoints::rArchiveBase},
    {"goProxyBase", &PackageEndpoints::goProxyBase},
    {"crateRegistryBase", &PackageEndpoints::crateRegistryBase},
    {"mavenSearchBase", &PackageEndpoints::mavenSearchBase},
    {"mavenRepositoryBase", &PackageEndpoints::mavenRepositoryBase},
    {"pythonIndexBase", &PackageEndpoints::pythonIndexBase},
    {"nugetBase", &PackageEndpoints::nugetBase},
    {"npmRegistryBase", &PackageEndpoints::npmRegistryBase},
    {"codeHostAPIBase", &PackageEndpoints::codeHostAPIBase},
    {"codeHostRawBase", &PackageEndpoints::codeHostRawBase},
    {"codeHostWebBase", &PackageEndpoints::codeHostWebBase},
    {"swiftIndexBase", &PackageEndpoints::swiftIndexBase},
};

bool HostChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

// "http" or "https", "://", a host name or bracketed IPv6 address, and an
// optional ":" with a decimal port; nothing else.
bool IsBase(std::string_view v) {
  size_t sep = v.find("://");
  if (sep == std::string_view::npos) return false;
  std::string_view scheme = v.substr(0, sep);
  if (scheme != "http" && scheme != "https") return false;
  std::string_view rest = v.substr(sep + 3);
  size_t i = 0;
  if (!rest.empty() && rest[0] == '[') {
    size_t close = rest.find(']');
    // An opening bracket without a closing one fails, and so does "[]", where close is 1.
    if (close == std::string_view::npos || close == 1) return false;
    for (size_t k = 1; k < close; ++k) {
      if (!std::isxdigit(static_cast<unsigned char>(rest[k])) && rest[k] != ':' && rest[k] != '.') return false;
    }
    i = close + 1;
  } else {
    while (i < rest.size() && HostChar(rest[i])) ++i;
    if (i == 0) return false;
  }
  if (i == rest.size()) return true;
  // Whatever follows the host must be a colon with one to five characters after it. For
  // "localhost:8080" i is 9 and the size 14, which leaves 4. A trailing "/" fails here too, so
  // callers can append paths that begin with a slash.
  if (rest[i] != ':' || i + 1 == rest.size() || rest.size() - i - 1 > 5) return false;
  for (size_t k = i + 1; k < rest.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(rest[k]))) return false;
  }
  return true;
}

Error Explain(Error cause) { return Errorf("endpoint settings: %w", cause); }

std::string Escape(std::string_view value, bool path) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    bool keep = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
    if (path && !keep) keep = c == '$' || c == '&' || c == '+' || c == ':' || c == '=' || c == '@';
    // Bytes of a multi-byte character are escaped even where the C locale counts them as letters:
    // the UTF-8 bytes C3 A9 become "%C3%A9".
    if (c >= 0x80) keep = false;
    if (keep) {
      out += static_cast<char>(c);
    } else if (!path && c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high four bits come first: "/" is 0x2F, so digits 2 and 15 give "%2F".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

Result<PackageEndpoints> ParsePackageEndpoints(std::string_view text) {
  auto parsed = json::Parse(text, json::ParseOptions{true, 16});
  if (!parsed.ok()) return Explain(parsed.error());
  if (!parsed->is_object()) return Explain(Error::New("the settings must be a JSON object"));
  PackageEndpoints endpoints;
  for (const json::Member& member : parsed->members()) {
    const Setting* setting = nullptr;
    for (const Setting& s : kSettings) {
      if (member.first == s.name) setting = &s;
    }
    if (setting == nullptr) return Explain(Errorf("unknown setting %q", member.first));
    if (!member.second.is_string() || !IsBase(member.second.text())) {
      return Explain(Errorf("setting %q must be a base URL (http or https, a host and an optional port)",
                            member.first));
    }
    // The table holds a pointer to member, so one assignment serves every setting; bases the file
    // leaves out keep their defaults.
    endpoints.*(setting->member) = member.second.text();
  }
  return endpoints;
}

Result<PackageEndpoints> LoadPackageEndpoints() {
  const char* file = std::getenv("QUILLMORPH_ENDPOINTS");
  std::string path = file ? file : "";
  // An unset variable becomes an empty path, for which the loop never runs and blank stays true.
  bool blank = true;
  for (char c : path) blank = blank && std::isspace(static_cast<unsigned char>(c));
  if (blank) return PackageEndpoints{};
  auto text = modfs::ReadFile(path);
  if (!text.ok()) return Explain(text.error());
  return ParsePackageEndpoints(*text);
}

std::string urlPathEscape(std::string_view value) { return Escape(value, true); }

std::string urlQueryEscape(std::string_view value) { return Escape(value, false); }

}  // namespace qm
