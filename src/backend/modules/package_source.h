// A package source made into a local directory: a URL is downloaded into
// the store's download directory ("<base>/Semantic/download") and unpacked,
// a local archive unpacked into a fresh "extract-*" directory there, a
// directory taken as it is, and any other file stands for its parent
// directory. The archive kind follows the lower-cased name alone: ".zip",
// ".whl", ".jar", ".nupkg" are zip archives, ".tar.gz" and ".tgz" gzip
// compressed tar archives.
//
// Unpacking is made safe for strangers' archives: an absolute entry, or one
// whose cleaned path is ".." or climbs out of the extraction directory,
// fails with "unsafe archive path %q"; links become empty regular files,
// never links; no owner, mode or time of the archive is applied. One budget,
// shared by every archive of one import, allows at most 1 GiB of unpacked
// bytes ("archive expands beyond %d bytes") and 100,000 entries ("archive
// holds more than %d entries"). A failed unpack or download leaves neither
// its extraction directory nor its downloaded file behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "backend/modules/package_endpoints.h"
#include "support/error.h"
#include "support/result.h"

namespace qm {

inline constexpr int64_t kMaxUnpackBytes = 1073741824;
inline constexpr int64_t kMaxUnpackEntries = 100000;

// What one import has unpacked so far, nested archives included.
struct UnpackBudget {
  int64_t Bytes = 0;
  int64_t Entries = 0;
};

// The digest a registry published for a download; empty: nothing to check.
struct PackageChecksum {
  std::string Algorithm;  // "sha1", "sha256", "sha384" or "sha512"
  std::string Digest;     // raw bytes
  bool empty() const { return Algorithm.empty(); }
};

// An error of a spent budget (too many bytes or entries); such an error
// stops an import even where a broken archive would be passed over.
Error UnpackLimitError(std::string text);
bool IsUnpackLimitError(const Error& err);

enum class ArchiveKind { None, Zip, TarGz };
ArchiveKind archiveKindOf(std::string_view name);

struct PackageRootOptions {
  PackageEndpoints Endpoints;
  UnpackBudget* Budget = nullptr;  // null: a budget of this call alone
  PackageChecksum Checksum;        // verified before a download is unpacked
};

struct UnpackedRoot {
  std::string Dir;
  // Removes what the call created (extraction directory, downloaded file);
  // never null, may be called once.
  std::function<void()> Release;
};

Result<UnpackedRoot> packageRoot(std::string_view source, const PackageRootOptions& options);

// Unpacks `archive` into the existing empty directory `dest`; on failure
// `dest` is removed with everything in it.
Error unpackArchive(const std::string& archive, ArchiveKind kind, const std::string& dest, UnpackBudget* budget);

// <semanticBaseRoot()>/Semantic/download (not created here).
std::string semanticDownloadDir();
// The whole source file written to `dst` (0644, created or replaced).
Error copyFile(const std::string& src, const std::string& dst);
// The lower-cased name holds "license", "licence", "copying", "notice",
// "copyright" or "patent".
bool isLicenseName(std::string_view name);

// Lexical cleaning: repeated "/" collapse, "." elements go, ".." cancels the
// element before it; "." for an empty result.
std::string cleanPath(std::string_view path);

}  // namespace qm
