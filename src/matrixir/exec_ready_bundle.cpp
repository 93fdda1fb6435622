/*
 * Picks the table directory to run from and gives it an identity. ResolveExecutionReadyBundle
 * turns each entry into an absolute path, skips repeats and incomplete directories, and then
 * answers from a process-wide cache or has inspectExecutionReadyBundle read and hash the files.
 * Only a successful inspection enters the cache, so a directory that failed is tried again on the
 * next call. LoadExecutionReadyTables stands apart from this: it reads the tables of whatever
 * directory it is given and does not consult the cache.
 */
#include "matrixir/exec_ready_bundle.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <shared_mutex>
#include <string_view>

#include "matrixir/table_file.h"
#include "support/format.h"
#include "support/hash.h"

namespace qm::matrixir {

namespace {

// `mu` guards `bundles`, whose keys are the paths Absolute returns; lookups take it shared,
// insertions exclusive.
struct BundleCache {
  std::shared_mutex mu;
  std::map<std::string, ExecutionReadyBundle> bundles;
};

BundleCache& Cache() {
  // Allocated once and not deleted, so the cache stays usable while other static objects are being
  // destroyed at exit.
  static BundleCache* cache = new BundleCache();
  return *cache;
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string Join(const std::string& dir, std::string_view name) {
  return (std::filesystem::path(dir) / std::filesystem::path(name)).string();
}

// The absolute, cleaned form of a path; empty when the working directory is
// needed and cannot be determined.
std::string Absolute(const std::string& path) {
  std::filesystem::path p(path);
  if (p.is_relative()) {
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    if (ec) return {};
    p = cwd / p;
  }
  // Purely lexical: "/a/./b/../c/" becomes "/a/c/", and the loop below drops the last slash so
  // both spellings share one cache key. Symbolic links are not resolved, so a link and its target
  // count as two directories.
  p = p.lexically_normal();
  std::string s = p.string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string TrimSpace(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return std::string(s);
}

}  // namespace

bool executionReadyComplete(const std::string& dir) {
  for (const char* name : {"lex_modes.csv", "lex_dispatch.csv", "parse_dispatch.csv", "parse_action_lists.csv"}) {
    if (!IsFile(Join(dir, name))) return false;
  }
  return true;
}

Result<ExecutionReadyBundle> inspectExecutionReadyBundle(const std::string& dir) {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) {
    return Error::New("sha256: cannot start a digest");
  }
  // Name and content both enter the digest in array order, so reordering or renaming a core file
  // changes the hash even when the contents stay the same.
  for (const char* name : kExecutionReadyCoreFiles) {
    QM_TRY_ASSIGN(TableFile file, TableFile::Open(Join(dir, name)));
    std::string_view n = name;
    EVP_DigestUpdate(ctx.get(), n.data(), n.size());
    if (!file.text().empty()) EVP_DigestUpdate(ctx.get(), file.text().data(), file.text().size());
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &len) != 1) return Error::New("sha256: cannot finish a digest");

  ExecutionReadyBundle bundle;
  bundle.Dir = dir;
  bundle.Hash = HexEncode(std::string_view(reinterpret_cast<const char*>(digest), len));
  // The coverage file is optional: when it cannot be opened, Languages stays empty and the bundle
  // is still valid.
  auto coverage = TableFile::Open(Join(dir, "source_coverage.csv"));
  if (coverage.ok()) {
    std::set<std::string> ids;
    std::string_view text = coverage->text();
    bool first = true;
    while (!text.empty()) {
      std::size_t nl = text.find('\n');
      std::string_view line = text.substr(0, nl);
      text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
      // The first line is the column header and holds no id.
      if (first) {
        first = false;
        continue;
      }
      // The id is the first column; a row without a comma is taken whole, and trimming removes the
      // "\r" of a CRLF line. Rows "b,1", "a,2", "b,3" leave the set {a, b}.
      std::string id = TrimSpace(line.substr(0, line.find(',')));
      if (!id.empty()) ids.insert(std::move(id));
    }
    bundle.Languages.assign(ids.begin(), ids.end());
  }
  return bundle;
}

Result<ExecutionReadyBundle> ResolveExecutionReadyBundle(const std::string& explicit_dir,
                                                         const std::vector<std::string>& candidates) {
  std::vector<std::string> search;
  // An empty string would otherwise become the working directory in Absolute.
  if (!TrimSpace(explicit_dir).empty()) search.push_back(explicit_dir);
  search.insert(search.end(), candidates.begin(), candidates.end());
  std::set<std::string> seen;
  BundleCache& cache = Cache();
  for (const std::string& entry : search) {
    std::string abs = Absolute(entry);
    if (abs.empty() || !seen.insert(abs).second) continue;
    if (!executionReadyComplete(abs)) continue;
    {
      std::shared_lock lock(cache.mu);
      auto it = cache.bundles.find(abs);
      if (it != cache.bundles.end()) return it->second;
    }
    auto bundle = inspectExecutionReadyBundle(abs);
    // A directory that is complete but has an unreadable core file gives way to the next
    // candidate.
    if (!bundle.ok()) continue;
    // Hashing ran without the lock, so two threads may inspect the same directory at once; the
    // later one overwrites the entry.
    std::unique_lock lock(cache.mu);
    cache.bundles[abs] = *bundle;
    return std::move(bundle).value();
  }
  return Error::New("no complete execution-ready frontend bundle");
}

Result<RealTables> LoadExecutionReadyTables(const std::string& dir, const std::string& language) {
  QM_TRY_ASSIGN(RealTables tables, LoadRealTables(dir, language));
  for (auto& [id, instructions] : tables.Predicates) {
    std::stable_sort(instructions.begin(), instructions.end(),
                     [](const LexPredicateInstruction& a, const LexPredicateInstruction& b) {
                       return a.Ordinal < b.Ordinal;
                     });
  }
  return tables;
}

}  // namespace qm::matrixir
