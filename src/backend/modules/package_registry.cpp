/*
 * Finds where a named package can be fetched from by asking the registry of its language over
 * HTTP. resolveNamedPackage tries a local path first, then picks a resolver through the language
 * table's package_source, or by name for the ecosystems the table does not list. A resolver
 * queries its endpoint, reads the JSON or text answer through the small helpers at the top, and
 * returns a location, with a checksum where it reads one from the answer. vcpkg differs: its port
 * directory is mirrored file by file into the download directory and the result is that local
 * path.
 */
#include "backend/modules/package_registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <vector>

#include "backend/modules/go_modules.h"
#include "backend/modules/module_fs.h"
#include "backend/modules/package_http.h"
#include "lang/language.h"
#include "lang/registry.h"
#include "support/format.h"
#include "support/hash.h"
#include "support/json.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::AsciiSpace;
using moduletext::TrimSpaceText;
using moduletext::Lower;
using moduletext::EndsWith;
using moduletext::UnsafeRelativeName;

using pkgnet::HttpBody;

bool EqualFold(std::string_view a, std::string_view b) { return a.size() == b.size() && Lower(a) == Lower(b); }

// Keeps empty parts, so the result has one element more than there are separators: "a::b" gives
// "a", "" and "b", and empty text gives one empty element. ResolveMaven's count of parts relies on
// this.
std::vector<std::string> Split(std::string_view text, char sep) {
  std::vector<std::string> out;
  size_t start = 0;
  for (;;) {
    size_t cut = text.find(sep, start);
    if (cut == std::string_view::npos) {
      out.emplace_back(text.substr(start));
      return out;
    }
    out.emplace_back(text.substr(start, cut - start));
    start = cut + 1;
  }
}

// Lines come back trimmed, so the prefix and bracket tests of the callers need not allow for
// surrounding blanks.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  for (const std::string& line : Split(text, '\n')) out.push_back(TrimSpaceText(line));
  return out;
}

// "/"-separated parts of a name each escaped as a path segment.
std::string EscapeSegments(std::string_view name) {
  std::string out;
  bool first = true;
  for (const std::string& part : Split(name, '/')) {
    if (!first) out += "/";
    out += urlPathEscape(part);
    first = false;
  }
  return out;
}

// Absolute, or with a ".." element (either separator).
// ------------------------------------------------------------ JSON answers

Result<json::Value> Decode(std::string_view body) { return json::Parse(body); }

// A member by its exact name, else by its name ignoring letter case.
const json::Value* Member(const json::Value& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  if (const json::Value* exact = object.Find(key)) return exact;
  const json::Value* found = nullptr;
  for (const json::Member& m : object.members()) {
    // There is no break, so among several names that differ only in case the last one wins.
    if (EqualFold(m.first, key)) found = &m.second;
  }
  return found;
}

Error TypeError(const json::Value& value, std::string_view want, std::string_view key) {
  return Errorf("json: cannot unmarshal %s into member %q of type %s", std::string(json::KindName(value.kind())),
                key, want);
}

// The object itself (null reads as empty); another kind is a decoding error.
Error WantObject(const json::Value& value, std::string_view key) {
  if (value.is_null() || value.is_object()) return {};
  return TypeError(value, "object", key);
}

// A string member: missing or null is "", another kind a decoding error.
Result<std::string> StringMember(const json::Value& object, std::string_view key) {
  const json::Value* v = Member(object, key);
  if (v == nullptr || v->is_null()) return std::string();
  if (!v->is_string()) return TypeError(*v, "string", key);
  return v->text();
}

// An object member: null when missing or null.
Result<const json::Value*> ObjectMember(const json::Value& object, std::string_view key) {
  const json::Value* v = Member(object, key);
  if (v == nullptr || v->is_null()) return static_cast<const json::Value*>(nullptr);
  if (!v->is_object()) return TypeError(*v, "object", key);
  return v;
}

// The array counterpart of ObjectMember. The pointer returned leads into `object`, so the decoded
// document must outlive it.
Result<const json::Value*> ArrayMember(const json::Value& object, std::string_view key) {
  const json::Value* v = Member(object, key);
  if (v == nullptr || v->is_null()) return static_cast<const json::Value*>(nullptr);
  if (!v->is_array()) return TypeError(*v, "array", key);
  return v;
}

// A body of plain "null" passes here and then reads as an object without members, so callers
// report a missing release or link rather than a decoding error.
Result<json::Value> DecodeObject(std::string_view body) {
  QM_TRY_ASSIGN(json::Value value, Decode(body));
  QM_TRY(WantObject(value, "answer"));
  return value;
}

// `bytes` is the raw digest length, half the number of hexadecimal digits: 32 for sha256 means 64
// digits, 20 for sha1 means 40. The result holds the decoded bytes, not the text.
Result<PackageChecksum> HexChecksum(std::string_view algorithm, std::string_view hex, size_t bytes) {
  auto raw = HexDecode(Lower(hex));
  if (!raw.ok() || raw->size() != bytes) return Errorf("checksum %q is not a hexadecimal %s digest", hex, algorithm);
  return PackageChecksum{std::string(algorithm), *raw};
}

// An npm "integrity" value (one or more "<algorithm>-<base64>" words): the
// strongest digest it names; empty when it names none this client knows.
PackageChecksum IntegrityChecksum(std::string_view integrity) {
  // Strongest first: the index is the rank, and a lower rank is better. best_rank starts at 99 so
  // that the first digest that decodes is taken whatever its algorithm.
  const char* order[] = {"sha512", "sha384", "sha256", "sha1"};
  PackageChecksum best;
  int best_rank = 99;
  size_t i = 0;
  while (i < integrity.size()) {
    while (i < integrity.size() && AsciiSpace(integrity[i])) ++i;
    size_t start = i;
    while (i < integrity.size() && !AsciiSpace(integrity[i])) ++i;
    std::string_view word = integrity.substr(start, i - start);
    size_t dash = word.find('-');
    if (dash == std::string_view::npos) continue;
    std::string algorithm(word.substr(0, dash));
    std::string_view digest = word.substr(dash + 1);
    // An integrity word may carry options after a "?"; they are not part of the base64 digest.
    if (size_t q = digest.find('?'); q != std::string_view::npos) digest = digest.substr(0, q);
    for (int rank = 0; rank < 4; ++rank) {
      // With "sha1-... sha512-..." the first word sets rank 3 and the second replaces it with rank
      // 0; in the reverse order sha1 is passed over because 3 >= 0. A digest that does not decode
      // leaves the best one so far in place.
      if (algorithm != order[rank] || rank >= best_rank) continue;
      if (auto raw = Base64Decode(digest); raw.ok()) {
        best = {algorithm, *raw};
        best_rank = rank;
      }
    }
  }
  return best;
}

// For locations built here from the configured bases and for local paths. It makes no check of the
// location; one that a registry's answer supplies goes through Answered instead.
Result<PackageLocation> Located(std::string location, PackageChecksum checksum = {}) {
  return PackageLocation{std::move(location), true, std::move(checksum)};
}

// A location taken from a registry's answer.
Result<PackageLocation> Answered(std::string location, PackageChecksum checksum = {}) {
  QM_TRY(pkgnet::CheckRegistryLocation(location));
  return Located(std::move(location), std::move(checksum));
}

Result<HttpBody> Get(const std::string& url, bool user_agent = false) { return pkgnet::HttpGetBody(url, user_agent); }

// The host (and port) of a configured base.
std::string BaseHost(std::string_view base) {
  // A base without "://" is returned whole. The result serves as the prefix of ResolveCrate's
  // error messages.
  size_t sep = base.find("://");
  return std::string(sep == std::string_view::npos ? base : base.substr(sep + 3));
}

// ------------------------------------------------------------ registries

Result<PackageLocation> ResolveCRAN(std::string_view name, const PackageEndpoints& e) {
  // Both ways of finding the version, the metadata service and the package index, end in this
  // address: name "foo" and version "1.2" give "/src/contrib/foo_1.2.tar.gz" below the archive
  // base.
  auto archive = [&](std::string_view version) {
    return e.rArchiveBase + "/src/contrib/" + urlPathEscape(name) + "_" + urlPathEscape(version) + ".tar.gz";
  };
  auto got = Get(e.rMetadataBase + "/" + urlPathEscape(name) + "/latest");
  if (!got.ok()) return Errorf("cran lookup: %w", got.error());
  // An answer with a good status is final, even if its version is missing. Another status leads on
  // to the archive's PACKAGES index, while a request that fails outright has already returned.
  if (got->Answer.ok()) {
    auto doc = DecodeObject(got->Body);
    if (!doc.ok()) return Errorf("cran metadata: %w", doc.error());
    auto version = StringMember(*doc, "Version");
    if (!version.ok()) return Errorf("cran metadata: %w", version.error());
    if (version->empty()) return Errorf("cran package %q has no release", name);
    return Located(archive(*version));
  }
  auto index = pkgnet::fetchBytes(e.rArchiveBase + "/src/contrib/PACKAGES");
  // Reports the status of the metadata service, the first source asked, rather than the error of
  // the index.
  if (!index.ok()) return Errorf("cran lookup: %s", got->Answer.StatusText);
  bool wanted = false;
  // The index is a run of records, a "Package: " line followed by that package's fields. `wanted`
  // is set anew at every "Package: " line, so a "Version: " line counts only inside the record of
  // the package asked for.
  for (const std::string& line : Lines(*index)) {
    if (line.rfind("Package: ", 0) == 0) {
      wanted = TrimSpaceText(line.substr(9)) == name;
    } else if (wanted && line.rfind("Version: ", 0) == 0) {
      std::string version = TrimSpaceText(line.substr(9));
      if (version.empty()) break;
      return Located(archive(version));
    }
  }
  return Errorf("cran package %q not found", name);
}

// A name that carries a version goes straight to its zip address without a request. Otherwise the
// module root is unknown, since the name may be a package inside a module, and the loop below
// searches for it.
Result<PackageLocation> ResolveGo(std::string_view name, const PackageEndpoints& e) {
  auto [module, version] = splitGoModuleVersion(name);
  if (!version.empty()) return Located(goModuleProxyZipURL(e.goProxyBase, module, version));
  std::string candidate(name);
  // Asks for the latest version of the full path, then of ever shorter parents: "host/a/b",
  // "host/a", "host". The longest path the proxy knows with a version wins, so a nested module is
  // preferred to the one around it. A refused status or an empty version moves on to the parent; a
  // failed request or an unreadable answer ends the search.
  for (;;) {
    auto got = Get(e.goProxyBase + "/" + goModuleProxyEscape(candidate) + "/@latest");
    if (!got.ok()) return Errorf("go proxy lookup: %w", got.error());
    if (got->Answer.ok()) {
      auto doc = DecodeObject(got->Body);
      if (!doc.ok()) return Errorf("go proxy metadata: %w", doc.error());
      auto latest = StringMember(*doc, "Version");
      if (!latest.ok()) return Errorf("go proxy metadata: %w", latest.error());
      if (!latest->empty()) return Located(goModuleProxyZipURL(e.goProxyBase, candidate, *latest));
    }
    size_t cut = candidate.rfind('/');
    if (cut == std::string::npos) break;
    candidate.resize(cut);
  }
  return Errorf("go module %q has no published module root", name);
}

// Takes the version from the crate's "max_version", then looks through "versions" for the entry
// with that number to get its checksum. These requests pass the user-agent flag to Get.
Result<PackageLocation> ResolveCrate(std::string_view name, const PackageEndpoints& e) {
  std::string host = BaseHost(e.crateRegistryBase);
  std::string crate_url = e.crateRegistryBase + "/api/v1/crates/" + urlPathEscape(name);
  auto got = Get(crate_url, true);
  if (!got.ok()) return Errorf("%s lookup: %w", host, got.error());
  if (!got->Answer.ok()) return Errorf("%s lookup: %s", host, got->Answer.StatusText);
  std::string version;
  PackageChecksum checksum;
  // The decoding runs in a lambda so that the early returns of the QM_TRY macros end only this
  // step, and every failure gets the same "metadata" prefix below. The other JSON resolvers use
  // the same pattern.
  Error err = [&]() -> Error {
    QM_TRY_ASSIGN(json::Value doc, DecodeObject(got->Body));
    QM_TRY_ASSIGN(const json::Value* crate, ObjectMember(doc, "crate"));
    if (crate != nullptr) {
      QM_TRY_ASSIGN(version, StringMember(*crate, "max_version"));
    }
    QM_TRY_ASSIGN(const json::Value* versions, ArrayMember(doc, "versions"));
    // Without a version list the checksum stays empty and the crate is still located; an empty
    // version is reported after the lambda.
    if (versions == nullptr || version.empty()) return {};
    for (const json::Value& v : versions->items()) {
      QM_TRY(WantObject(v, "versions"));
      QM_TRY_ASSIGN(std::string num, StringMember(v, "num"));
      if (num != version) continue;
      QM_TRY_ASSIGN(std::string sum, StringMember(v, "checksum"));
      // An absent checksum is accepted, but one that is present and malformed fails the lookup.
      if (!sum.empty()) {
        QM_TRY_ASSIGN(checksum, HexChecksum("sha256", sum, 32));
      }
      break;
    }
    return {};
  }();
  if (err) return Errorf("%s metadata: %w", host, err);
  if (version.empty()) return Errorf("crate %q has no release", name);
  return Located(crate_url + "/" + urlPathEscape(version) + "/download", checksum);
}

// Searches for one document matching both group and artifact, then builds the repository address
// of its sources jar. "org.demo:core" with latest version "1.2" gives
// "/maven2/org/demo/core/1.2/core-1.2-sources.jar".
Result<PackageLocation> ResolveMaven(std::string_view name, const PackageEndpoints& e) {
  std::vector<std::string> parts = Split(name, ':');
  if (parts.size() != 2) return Error::New("maven package must be group:artifact");
  const std::string& group = parts[0];
  const std::string& artifact = parts[1];
  std::string query = "g:\"" + group + "\" AND a:\"" + artifact + "\"";
  auto got = Get(e.mavenSearchBase + "/solrsearch/select?q=" + urlQueryEscape(query) + "&rows=1&wt=json");
  if (!got.ok()) return Errorf("maven lookup: %w", got.error());
  if (!got->Answer.ok()) return Errorf("maven lookup: %s", got->Answer.StatusText);
  std::string version;
  bool has_doc = false;
  Error err = [&]() -> Error {
    QM_TRY_ASSIGN(json::Value doc, DecodeObject(got->Body));
    QM_TRY_ASSIGN(const json::Value* response, ObjectMember(doc, "response"));
    if (response == nullptr) return {};
    QM_TRY_ASSIGN(const json::Value* docs, ArrayMember(*response, "docs"));
    if (docs == nullptr) return {};
    for (const json::Value& d : docs->items()) QM_TRY(WantObject(d, "docs"));
    if (docs->items().empty()) return {};
    has_doc = true;
    QM_TRY_ASSIGN(version, StringMember(docs->items().front(), "latestVersion"));
    return {};
  }();
  // Decoding errors are folded into "has no release" here, so their own text is not passed on.
  if (err || !has_doc) return Errorf("maven artifact %q has no release", name);
  if (version.empty()) return Errorf("maven artifact %q has no version", name);
  std::string group_path;
  // The dots of the group become directory levels, so the group is split before its parts are
  // escaped.
  for (const std::string& part : Split(group, '.')) {
    if (!group_path.empty()) group_path += '/';
    group_path += urlPathEscape(part);
  }
  std::string a = urlPathEscape(artifact);
  std::string v = urlPathEscape(version);
  return Located(e.mavenRepositoryBase + "/maven2/" + group_path + "/" + a + "/" + v + "/" + a + "-" + v +
                 "-sources.jar");
}

Result<PackageLocation> ResolvePyPI(std::string_view name, const PackageEndpoints& e) {
  auto got = Get(e.pythonIndexBase + "/pypi/" + urlPathEscape(name) + "/json");
  if (!got.ok()) return Errorf("pypi lookup: %w", got.error());
  if (!got->Answer.ok()) return Errorf("pypi lookup: %s", got->Answer.StatusText);
  std::string url;
  PackageChecksum checksum;
  Error err = [&]() -> Error {
    QM_TRY_ASSIGN(json::Value doc, DecodeObject(got->Body));
    QM_TRY_ASSIGN(const json::Value* urls, ArrayMember(doc, "urls"));
    if (urls == nullptr) return {};
    // All entries are checked before any is used, so a malformed one fails the lookup even when it
    // stands after a match.
    for (const json::Value& u : urls->items()) QM_TRY(WantObject(u, "urls"));
    for (const json::Value& u : urls->items()) {
      // Member ignores letter case when there is no exact name, so "Packagetype" and "URL" also
      // match "packagetype" and "url".
      QM_TRY_ASSIGN(std::string type, StringMember(u, "Packagetype"));
      QM_TRY_ASSIGN(std::string link, StringMember(u, "URL"));
      // The first source distribution packed as .tar.gz wins; wheels and source archives in other
      // formats are passed over.
      if (type != "sdist" || !EndsWith(Lower(link), ".tar.gz")) continue;
      url = link;
      QM_TRY_ASSIGN(const json::Value* digests, ObjectMember(u, "digests"));
      if (digests != nullptr) {
        QM_TRY_ASSIGN(std::string sha, StringMember(*digests, "sha256"));
        if (!sha.empty()) {
          QM_TRY_ASSIGN(checksum, HexChecksum("sha256", sha, 32));
        }
      }
      return {};
    }
    return {};
  }();
  if (err) return Errorf("pypi metadata: %w", err);
  if (url.empty()) return Errorf("pypi package %q has no source distribution", name);
  // The link comes from the index's answer, so it passes the registry location check first.
  return Answered(url, checksum);
}

// The lower-cased id is used in the index request, the package directory and the file name.
// "Demo.Lib" with version "2.0.0" ends in "/demo.lib/2.0.0/demo.lib.2.0.0.nupkg".
Result<PackageLocation> ResolveNuGet(std::string_view name, const PackageEndpoints& e) {
  std::string id = urlPathEscape(Lower(name));
  auto got = Get(e.nugetBase + "/v3-flatcontainer/" + id + "/index.json");
  if (!got.ok()) return Errorf("nuget lookup: %w", got.error());
  if (!got->Answer.ok()) return Errorf("nuget lookup: %s", got->Answer.StatusText);
  std::string version;
  Error err = [&]() -> Error {
    QM_TRY_ASSIGN(json::Value doc, DecodeObject(got->Body));
    QM_TRY_ASSIGN(const json::Value* versions, ArrayMember(doc, "versions"));
    if (versions == nullptr || versions->items().empty()) return {};
    for (const json::Value& v : versions->items()) {
      if (!v.is_string() && !v.is_null()) return TypeError(v, "string", "versions");
    }
    // The last version listed is taken; the versions are not compared with one another, so the
    // result follows the order of the index.
    version = versions->items().back().text();
    return {};
  }();
  if (err || version.empty()) return Errorf("nuget package %q has no release", name);
  std::string v = urlPathEscape(version);
  return Located(e.nugetBase + "/v3-flatcontainer/" + id + "/" + v + "/" + id + "." + v + ".nupkg");
}

// One answer holds the tags and all versions: the "latest" tag names the version, and that
// version's "dist" object gives the tarball and its digests. A missing tag, version or "dist"
// leaves the tarball empty and ends in "has no source archive".
Result<PackageLocation> ResolveNPM(std::string_view name, const PackageEndpoints& e) {
  auto got = Get(e.npmRegistryBase + "/" + urlPathEscape(name));
  if (!got.ok()) return Errorf("npm lookup: %w", got.error());
  if (!got->Answer.ok()) return Errorf("npm lookup: %s", got->Answer.StatusText);
  std::string tarball;
  PackageChecksum checksum;
  Error err = [&]() -> Error {
    QM_TRY_ASSIGN(json::Value doc, DecodeObject(got->Body));
    QM_TRY_ASSIGN(const json::Value* tags, ObjectMember(doc, "dist-tags"));
    QM_TRY_ASSIGN(const json::Value* versions, ObjectMember(doc, "versions"));
    std::string latest;
    if (tags != nullptr) {
      const json::Value* l = tags->Find("latest");
      if (l != nullptr && !l->is_null() && !l->is_string()) return TypeError(*l, "string", "latest");
      if (l != nullptr) latest = l->text();
    }
    if (versions == nullptr) return {};
    for (const json::Member& m : versions->members()) QM_TRY(WantObject(m.second, m.first));
    // Find matches the exact key, unlike Member: version keys are data, not field names.
    const json::Value* entry = versions->Find(latest);
    if (entry == nullptr) return {};
    QM_TRY_ASSIGN(const json::Value* dist, ObjectMember(*entry, "dist"));
    if (dist == nullptr) return {};
    QM_TRY_ASSIGN(tarball, StringMember(*dist, "tarball"));
    QM_TRY_ASSIGN(std::string integrity, StringMember(*dist, "integrity"));
    QM_TRY_ASSIGN(std::string shasum, StringMember(*dist, "shasum"));
    checksum = IntegrityChecksum(integrity);
    // The sha1 "shasum" is used only when "integrity" gave no usable digest, so a stronger digest
    // is not replaced by it.
    if (checksum.empty() && !shasum.empty()) {
      QM_TRY_ASSIGN(checksum, HexChecksum("sha1", shasum, 20));
    }
    return {};
  }();
  if (err) return Errorf("npm metadata: %w", err);
  if (tarball.empty()) return Errorf("npm package %q has no source archive", name);
  return Answered(tarball, checksum);
}

// The first element of a list whose "name" equals the name ignoring case
// and whose "url" is a non-empty string.
std::string FindNimbleURL(const json::Value& list, std::string_view name) {
  if (!list.is_array()) return "";
  for (const json::Value& item : list.items()) {
    const json::Value* n = Member(item, "name");
    const json::Value* u = Member(item, "url");
    if (n == nullptr || u == nullptr || !n->is_string() || !u->is_string()) continue;
    if (EqualFold(n->text(), name) && !u->text().empty()) return u->text();
  }
  return "";
}

// ------------------------------------------------------------ vcpkg mirror

bool SinglePathElement(const std::string& name) {
  // Guards the names a listing supplies before they are joined to a local directory. Separators,
  // ":" and the two dot names are refused, so the joined path stays directly inside that
  // directory.
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\:") == std::string::npos;
}

// One directory of the walk in MirrorPort: `url` is its listing, `dir` the local directory it is
// copied to, `next` the first entry not yet handled. `entries` means something only once `loaded`
// is true.
struct MirrorFrame {
  std::string url;
  std::string dir;
  int depth = 0;
  json::Value entries;
  size_t next = 0;
  bool loaded = false;
};

// Walks the remote tree depth first with an explicit stack instead of recursion. `dir` must exist
// already. The first error ends the walk and leaves what was written so far; resolveVcpkgPort
// clears it away.
Error MirrorPort(const std::string& url, const std::string& dir) {
  std::vector<MirrorFrame> stack;
  stack.push_back({url, dir, 1, {}, 0, false});
  while (!stack.empty()) {
    MirrorFrame& frame = stack.back();
    // A listing is fetched when its frame first reaches the top of the stack. After a subdirectory
    // is done, the parent continues from `next` without a second request.
    if (!frame.loaded) {
      QM_TRY_ASSIGN(HttpBody got, Get(frame.url, true));
      if (!got.Answer.ok()) return Errorf("vcpkg registry: %s", got.Answer.StatusText);
      QM_TRY_ASSIGN(frame.entries, Decode(got.Body));
      if (!frame.entries.is_array()) return TypeError(frame.entries, "array", "contents");
      frame.loaded = true;
    }
    if (frame.next >= frame.entries.items().size()) {
      stack.pop_back();
      continue;
    }
    // Copied, and `next` advanced, before a child is pushed: push_back may move the frames, after
    // which `frame` and references into it must not be used.
    const json::Value entry = frame.entries.items()[frame.next++];
    QM_TRY(WantObject(entry, "contents"));
    QM_TRY_ASSIGN(std::string type, StringMember(entry, "type"));
    QM_TRY_ASSIGN(std::string name, StringMember(entry, "name"));
    QM_TRY_ASSIGN(std::string download, StringMember(entry, "download_url"));
    // A null entry passes WantObject, reads as an empty name and is skipped here too.
    if (!SinglePathElement(name)) continue;
    std::string target = modfs::Join(frame.dir, name);
    if (type == "dir") {
      // The port directory itself has depth 1, so the limit counts it. Deeper nesting is an error
      // rather than a partial copy.
      if (frame.depth >= kMaxVcpkgDepth) {
        return Errorf("vcpkg registry: port directories nested deeper than %d levels", kMaxVcpkgDepth);
      }
      QM_TRY(modfs::MakeDirs(target));
      // Built in full while `frame` is still valid, because it reads the parent's url and depth.
      MirrorFrame child{frame.url + "/" + urlPathEscape(name), target, frame.depth + 1, {}, 0, false};
      stack.push_back(std::move(child));
      continue;
    }
    // Entries without a download address, whatever their type, are left out of the mirror.
    if (download.empty()) continue;
    QM_TRY(pkgnet::CheckRegistryLocation(download));
    QM_TRY_ASSIGN(std::string bytes, pkgnet::fetchBytes(download));
    QM_TRY(modfs::WriteFile(target, bytes));
  }
  return {};
}

bool IsDirectory(const std::string& path) {
  // stat follows links, so a link to a directory counts as one.
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Two sources in turn: a repository search on the code host, of which only the first hit is used,
// then the published package list. A search that fails, cannot be decoded or has no usable link
// falls through to the list without an error.
Result<PackageLocation> resolveNimblePackage(std::string_view name, const PackageEndpoints& e) {
  std::string query = urlQueryEscape(std::string(name) + " language:Nim");
  auto search = Get(e.codeHostAPIBase + "/search/repositories?q=" + query + "&per_page=1");
  if (search.ok() && search->Answer.ok()) {
    auto doc = Decode(search->Body);
    const json::Value* items = doc.ok() ? Member(*doc, "items") : nullptr;
    if (items != nullptr && items->is_array() && !items->items().empty()) {
      const json::Value& first = items->items().front();
      auto clone = StringMember(first, "clone_url");
      auto html = StringMember(first, "html_url");
      std::string location = clone.ok() && !clone->empty() ? *clone : (html.ok() ? *html : "");
      // Once the search gives a link, its result is final: a link refused by the location check is
      // returned as an error and the list is not tried.
      if (!location.empty()) return Answered(location);
    }
  }
  auto list = pkgnet::fetchBytes(e.codeHostRawBase + "/nim-lang/packages/master/packages.json");
  if (!list.ok()) return Errorf("nimble registry lookup: %w", list.error());
  if (auto doc = Decode(*list); doc.ok()) {
    std::string url = FindNimbleURL(*doc, name);
    if (!url.empty()) return Answered(url);
  }
  return Errorf("nimble package %q not found", name);
}

// Blanks and then slashes are trimmed at both ends, so "/owner/repo/" becomes "owner/repo". A name
// with no slash left inside is refused, since both the index and the fallback address need an
// owner.
Result<PackageLocation> resolveSwiftPackage(std::string_view name, const PackageEndpoints& e) {
  std::string trimmed = TrimSpaceText(name);
  std::string_view t = trimmed;
  while (!t.empty() && t.front() == '/') t.remove_prefix(1);
  while (!t.empty() && t.back() == '/') t.remove_suffix(1);
  trimmed = std::string(t);
  if (trimmed.find('/') == std::string::npos) return Errorf("swift package %q must use owner/repository", trimmed);
  std::string escaped = EscapeSegments(trimmed);
  std::string fallback = e.codeHostWebBase + "/" + escaped + "/archive/refs/heads/main.zip";
  auto got = Get(e.swiftIndexBase + "/api/packages/" + escaped);
  // When the index cannot be reached or answers with a bad status, the main branch archive on the
  // code host is used instead.
  if (!got.ok() || !got->Answer.ok()) return Located(fallback);
  auto doc = DecodeObject(got->Body);
  std::string repository;
  if (doc.ok()) {
    auto url = StringMember(*doc, "repositoryURL");
    if (url.ok()) repository = *url;
  }
  // A good status settles the matter: an answer that cannot be decoded or names no repository is
  // an error here, and the fallback is not used.
  if (repository.empty()) return Errorf("swift package %q has no repository", trimmed);
  return Answered(repository);
}

// Takes three files in turn: Registry.toml maps the name to a directory, Package.toml there gives
// the repository, and Versions.toml the version. The three together make the address of a tag
// archive.
Result<PackageLocation> resolveJuliaPackage(std::string_view name, const PackageEndpoints& e) {
  const std::string general = e.codeHostRawBase + "/JuliaRegistries/General/master/";
  auto registry = pkgnet::fetchBytes(general + "Registry.toml");
  if (!registry.ok()) return Errorf("julia registry lookup: %w", registry.error());
  std::string path;
  // The closing quote is part of the text searched for, so "Foo" does not match a line for
  // "FooBar".
  const std::string wanted = "name = \"" + std::string(name) + "\"";
  for (const std::string& line : Lines(*registry)) {
    if (line.find(wanted) == std::string::npos) continue;
    size_t at = line.find("path = \"");
    if (at != std::string::npos) {
      // 8 is the length of the text `path = "`, so `start` is the first character of the value,
      // which runs to the next quote.
      size_t start = at + 8;
      size_t end = line.find('"', start);
      if (end != std::string::npos) path = line.substr(start, end - start);
    }
    break;
  }
  if (path.empty()) return Errorf("julia package %q not found in General", name);

  auto package = pkgnet::fetchBytes(general + path + "/Package.toml");
  if (!package.ok()) return Errorf("julia package metadata: %w", package.error());
  std::string repository;
  for (const std::string& line : Lines(*package)) {
    if (line.rfind("repo = ", 0) != 0) continue;
    std::string_view rest = line;
    rest.remove_prefix(7);
    std::string value = TrimSpaceText(rest);
    std::string_view v = value;
    while (!v.empty() && v.front() == '"') v.remove_prefix(1);
    while (!v.empty() && v.back() == '"') v.remove_suffix(1);
    repository = std::string(v);
    break;
  }
  if (repository.empty()) return Errorf("julia package %q has no repository", name);

  auto versions = pkgnet::fetchBytes(general + path + "/Versions.toml");
  if (!versions.ok()) return Errorf("julia versions: %w", versions.error());
  std::string version;
  for (const std::string& line : Lines(*versions)) {
    // Versions are the table headings of the file: the line ["1.2.0"] is stripped to 1.2.0. There
    // is no break, so the last heading in the file is the one used.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') continue;
    std::string_view v = line;
    while (!v.empty() && (v.front() == '[' || v.front() == ']' || v.front() == '"')) v.remove_prefix(1);
    while (!v.empty() && (v.back() == '[' || v.back() == ']' || v.back() == '"')) v.remove_suffix(1);
    version = std::string(v);
  }
  if (version.empty()) return Errorf("julia package %q has no version", name);
  if (pkgnet::URLHost(repository).empty()) return Errorf("julia repository %q invalid", repository);
  // The archive address is appended to the repository's web address, which has no ".git" ending:
  // "<repo>.git" with version 1.2.0 becomes "<repo>/archive/refs/tags/v1.2.0.zip".
  if (EndsWith(repository, ".git")) repository.resize(repository.size() - 4);
  return Answered(repository + "/archive/refs/tags/v" + urlPathEscape(version) + ".zip");
}

// Returns a local directory rather than an address. Separators in the name become "_", so the
// mirror is one directory directly below the download directory: "a/b" goes to "vcpkg-a_b".
Result<std::string> resolveVcpkgPort(std::string_view name, const PackageEndpoints& e) {
  std::string url = e.codeHostAPIBase + "/repos/microsoft/vcpkg/contents/ports/" + urlPathEscape(name);
  std::string flat(name);
  for (char& c : flat) {
    if (c == '/' || c == '\\' || c == ':') c = '_';
  }
  std::string dir = modfs::Join(semanticDownloadDir(), "vcpkg-" + flat);
  // An earlier mirror of the port is removed first; otherwise files that have since left the port
  // would stay among the new ones.
  QM_TRY(modfs::RemoveAll(dir));
  QM_TRY(modfs::MakeDirs(dir));
  // A partial mirror is removed, so a directory that remains holds a completed walk. The result of
  // the cleanup is ignored in order to report the error that caused it.
  if (Error err = MirrorPort(url, dir)) {
    (void)modfs::RemoveAll(dir);
    return err;
  }
  return dir;
}

namespace {

// The registries a language table's package_source names, each with how a
// named package is fetched from it (vcpkg's ports are mirrored above).
struct PackageSource {
  std::string_view name;
  Result<PackageLocation> (*resolve)(std::string_view name, const PackageEndpoints& endpoints);
};

// Searched by package_source in resolveNamedPackage. npm is not listed because it is chosen by
// language key there, and a source found in neither place gives an empty location.
constexpr PackageSource kPackageSources[] = {
    {"cran", &ResolveCRAN},     {"go", &ResolveGo},         {"crates", &ResolveCrate},
    {"maven", &ResolveMaven},   {"pypi", &ResolvePyPI},     {"nuget", &ResolveNuGet},
    {"nimble", &resolveNimblePackage}, {"swift", &resolveSwiftPackage}, {"julia", &resolveJuliaPackage},
};

}  // namespace

// The order of the steps matters: local path, vcpkg, the checks on the name's form, then the
// registries. An empty PackageLocation without an error means that no source applies to the name;
// errors come from a refused name or a failed lookup.
Result<PackageLocation> resolveNamedPackage(std::string_view name, std::string_view language,
                                            const PackageEndpoints& endpoints) {
  std::string trimmed = TrimSpaceText(name);
  bool url = trimmed.find("://") != std::string::npos;
  if (!trimmed.empty() && !url) {
    if (UnsafeRelativeName(trimmed)) return Errorf("unsafe module name %q", trimmed);
    struct stat st {};
    // Anything that exists under this name, relative to the working directory, takes precedence
    // over every registry.
    if (::stat(std::string(name).c_str(), &st) == 0) return Located(std::string(name));
  }
  std::string key = Lower(NormalizeLanguage(language));
  // The ecosystems the table does not list ("typescript", "node", "dotnet")
  // are told by name.
  const std::optional<LanguageId> id = LanguageNamed(key);
  // An unlisted language gets an empty source, which matches nothing in the table; the npm and
  // dotnet tests below still apply to it.
  const std::string_view source = id ? Info(*id).package_source : std::string_view();
  if (source == "vcpkg") {
    const char* root = std::getenv("VCPKG_ROOT");
    if (root != nullptr && *root != '\0' && !trimmed.empty() && !url) {
      std::string port = modfs::Join(modfs::Join(root, "ports"), std::string(name));
      // A port in a local vcpkg tree is used in place, without a copy or a request.
      if (IsDirectory(port)) return Located(port);
    }
    auto mirrored = resolveVcpkgPort(name, endpoints);
    if (mirrored.ok()) return Located(*mirrored);
    // The mirror's error is dropped, so a port that could not be fetched looks like a name nothing
    // applies to.
    return PackageLocation{};
  }
  if (trimmed.empty() || trimmed.front() == '.') return PackageLocation{};
  const bool npm = key == "javascript" || key == "typescript" || key == "node";
  // `id` is tested before Info is called on it, as it is empty for ecosystems the table does not
  // list.
  const bool paths_allowed = (id && Info(*id).HasTrait(LanguageTrait::PackagePaths)) || npm;
  // Separators and ":" pass only for npm and for languages with the PackagePaths trait. A
  // "group:artifact" or "owner/repository" name therefore reaches its resolver only if the
  // language has that trait; elsewhere the name gives an empty location and no request is made.
  if (!paths_allowed && std::string_view(name).find_first_of("/\\:") != std::string_view::npos) {
    return PackageLocation{};
  }
  if (npm) return ResolveNPM(name, endpoints);
  if (key == "dotnet") return ResolveNuGet(name, endpoints);
  for (const PackageSource& known : kPackageSources) {
    if (known.name == source) return known.resolve(name, endpoints);
  }
  return PackageLocation{};
}

}  // namespace qm
