// packageRoot: downloads, local archives, directories and plain files.
#include "backend/modules/package_source.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "backend/modules/module_fs.h"
#include "backend/modules/module_store.h"
#include "backend/modules/package_http.h"
#include "support/format.h"
#include "backend/modules/module_text.h"

namespace qm {

namespace {

using moduletext::Lower;
using moduletext::EndsWith;

// The host (and port) of a configured base: what follows "://".
std::string BaseAuthority(std::string_view base) {
  size_t sep = base.find("://");
  return Lower(sep == std::string_view::npos ? base : base.substr(sep + 3));
}

// Splits on "/" after trimming slashes at both ends: "/o/r.git/" gives "o" and "r.git", while ""
// and "/" give no elements. The early return matters, since the loop would otherwise emit one
// empty element for an empty path.
std::vector<std::string> PathElements(std::string_view path) {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::vector<std::string> out;
  if (path.empty()) return out;
  size_t start = 0;
  for (;;) {
    size_t cut = path.find('/', start);
    out.emplace_back(path.substr(start, cut == std::string_view::npos ? std::string_view::npos : cut - start));
    if (cut == std::string_view::npos) return out;
    start = cut + 1;
  }
}

// A repository URL of the code host becomes its main-branch archive; ""
// when the URL is taken as it is.
std::string RewriteRepositoryURL(std::string_view source, const PackageEndpoints& endpoints) {
  std::string authority = pkgnet::URLAuthority(source);
  if (authority.empty() || authority != BaseAuthority(endpoints.codeHostWebBase)) return "";
  std::string path = pkgnet::URLPath(source);
  std::vector<std::string> elements = PathElements(path);
  // The first two elements name the repository, so a shorter path is no repository, and a ".zip"
  // address is already an archive. Later elements are dropped: "/o/r.git/tree/x" becomes
  // "<base>/o/r/archive/refs/heads/main.zip".
  if (elements.size() < 2 || EndsWith(Lower(path), ".zip")) return "";
  std::string repository = elements[1];
  if (EndsWith(repository, ".git")) repository.resize(repository.size() - 4);
  return endpoints.codeHostWebBase + "/" + elements[0] + "/" + repository + "/archive/refs/heads/main.zip";
}

// Picks the suffix of the temporary file, from which `packageRoot` later derives the archive kind.
// Crate and npm addresses are recognised by their registry base, whatever their ending; anything
// left over is taken as a zip.
std::string DownloadSuffix(std::string_view url, const PackageEndpoints& endpoints) {
  std::string lower = Lower(url);
  if (EndsWith(lower, ".tar.gz") || EndsWith(lower, ".tgz")) return ".tar.gz";
  if (lower.find(BaseAuthority(endpoints.crateRegistryBase) + "/api/v1/crates/") != std::string::npos) return ".tar.gz";
  if (lower.find(BaseAuthority(endpoints.npmRegistryBase) + "/") != std::string::npos) return ".tar.gz";
  return ".zip";
}

// Matches the lower-case names exactly; null for any other, which `DownloadRoot` turns into an
// error before it fetches anything.
const EVP_MD* DigestOf(const std::string& algorithm) {
  if (algorithm == "sha1") return EVP_sha1();
  if (algorithm == "sha256") return EVP_sha256();
  if (algorithm == "sha384") return EVP_sha384();
  if (algorithm == "sha512") return EVP_sha512();
  return nullptr;
}

struct DigestDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// One attempt of a download into the open file `fd` (emptied first).
Result<pkgnet::HttpAnswer> DownloadInto(const std::string& url, int fd, const std::string& path, EVP_MD_CTX* digest,
                                        const EVP_MD* md) {
  // Both calls are needed for a second attempt: truncating alone leaves the file offset where the
  // first attempt stopped, and the new bytes would follow a gap of zeros.
  if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return modfs::PathError("truncate", path, errno);
  // Starting the digest afresh drops what a failed first attempt fed into it.
  if (digest != nullptr) EVP_DigestInit_ex(digest, md, nullptr);
  pkgnet::HttpGetOptions options;
  options.UserAgent = true;
  options.MaxBytes = pkgnet::kMaxDownloadBytes;
  options.LimitFormat = "package download: larger than %d bytes";
  options.Sink = [fd, &path, digest](std::string_view piece) -> Error {
    // Hashed once per piece, outside the write loop, so a short or interrupted write can't count
    // bytes twice.
    if (digest != nullptr) EVP_DigestUpdate(digest, piece.data(), piece.size());
    size_t done = 0;
    // `write` may take less than it was offered: if 4 of 10 bytes go out, the next round offers
    // the 6 from offset 4.
    while (done < piece.size()) {
      ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        return modfs::PathError("write", path, errno);
      }
      done += static_cast<size_t>(n);
    }
    return {};
  };
  return pkgnet::HttpGet(url, options);
}

// Fetches into a temporary file, compares the checksum, then passes the local path back to
// `packageRoot` for unpacking. Once the file exists, every error return must go through `fail`.
Result<UnpackedRoot> DownloadRoot(std::string_view source, const PackageRootOptions& options) {
  std::string url(source);
  std::string rewritten = RewriteRepositoryURL(source, options.Endpoints);
  if (!rewritten.empty()) url = rewritten;
  QM_TRY(pkgnet::CheckFetchURL(url));

  std::string dir = semanticDownloadDir();
  QM_TRY(modfs::MakeDirs(dir));
  std::string suffix = DownloadSuffix(url, options.Endpoints);
  std::string path = modfs::Join(dir, "package-XXXXXX" + suffix);
  // `mkostemps` overwrites the six X's in place, so `path` holds the real name afterwards; it
  // needs the suffix length to find them.
  int fd = ::mkostemps(path.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
  if (fd < 0) return modfs::PathError("create", path, errno);
  // An `fd` of -1 means already closed. The error is built before this runs, so the cleanup calls
  // can't disturb the `errno` it reports.
  auto fail = [&](Error err) -> Error {
    if (fd >= 0) ::close(fd);
    ::unlink(path.c_str());
    return err;
  };

  const EVP_MD* md = options.Checksum.empty() ? nullptr : DigestOf(options.Checksum.Algorithm);
  if (!options.Checksum.empty() && md == nullptr) {
    return fail(Errorf("package download: unknown checksum algorithm %q", options.Checksum.Algorithm));
  }
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest(md ? EVP_MD_CTX_new() : nullptr);

  auto answer = DownloadInto(url, fd, path, digest.get(), md);
  // Only a rewritten address has a guessed branch, so only it gets a second try, after a transport
  // error or an unsuccessful status alike. The 15 is the length of "/heads/main.zip". The second
  // answer replaces the first, and so does its error.
  if (!rewritten.empty() && (!answer.ok() || !answer->ok())) {
    size_t at = url.find("/heads/main.zip");
    if (at != std::string::npos) url.replace(at, 15, "/heads/master.zip");
    answer = DownloadInto(url, fd, path, digest.get(), md);
  }
  if (!answer.ok()) return fail(answer.error());
  if (!answer->ok()) return fail(Errorf("package download: %s", answer->StatusText));
  // A delayed write error can surface at close, so the result is checked before the file is used.
  if (::close(fd) != 0) {
    fd = -1;
    return fail(modfs::PathError("close", path, errno));
  }
  fd = -1;
  if (digest) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_DigestFinal_ex(digest.get(), out, &size);
    // Compares raw digest bytes, not hex text; a differing length is a mismatch too.
    if (std::string(reinterpret_cast<char*>(out), size) != options.Checksum.Digest) {
      return fail(Errorf("package download: checksum mismatch for %s", url));
    }
  }
  // The copy keeps the `Budget` pointer, so unpacking the download counts against the caller's
  // budget.
  PackageRootOptions local = options;
  local.Checksum = {};
  auto inner = packageRoot(path, local);
  if (!inner.ok()) return fail(inner.error());
  UnpackedRoot out;
  out.Dir = inner->Dir;
  // Captures copies because the closure outlives this call. The downloaded archive stays on disk
  // until `Release` runs.
  out.Release = [release = inner->Release, path] {
    release();
    ::unlink(path.c_str());
  };
  return out;
}

// For paths the call did not create: `Release` is callable but removes nothing.
UnpackedRoot Keep(std::string dir) { return UnpackedRoot{std::move(dir), [] {}}; }

}  // namespace

std::string semanticDownloadDir() { return modfs::Join(modfs::Join(semanticBaseRoot(), "Semantic"), "download"); }

Error copyFile(const std::string& src, const std::string& dst) {
  QM_TRY_ASSIGN(std::string data, modfs::ReadFile(src));
  return modfs::WriteFile(dst, data);
}

bool isLicenseName(std::string_view name) {
  std::string lower = Lower(name);
  for (const char* word : {"license", "licence", "copying", "notice", "copyright", "patent"}) {
    // A match anywhere in the name is enough, so "LICENSE-MIT.txt" and "UNLICENSE" both count.
    if (lower.find(word) != std::string::npos) return true;
  }
  return false;
}

Result<UnpackedRoot> packageRoot(std::string_view source, const PackageRootOptions& options) {
  // URLs must branch off before `stat`, which knows only local paths.
  if (pkgnet::IsHTTPURL(source)) return DownloadRoot(source, options);
  std::string path(source);
  struct stat st {};
  // `stat` follows symbolic links, so a link to a directory is treated as that directory.
  if (::stat(path.c_str(), &st) != 0) return modfs::PathError("stat", path, errno);
  if (S_ISDIR(st.st_mode)) return Keep(path);
  ArchiveKind kind = archiveKindOf(path);
  if (kind == ArchiveKind::None) return Keep(modfs::DirName(path));

  std::string dir = semanticDownloadDir();
  QM_TRY(modfs::MakeDirs(dir));
  std::string extract = modfs::Join(dir, "extract-XXXXXX");
  // Gives each call its own new, empty directory, as `unpackArchive` requires.
  if (::mkdtemp(extract.data()) == nullptr) return modfs::PathError("mkdir", extract, errno);
  UnpackBudget local;
  // No cleanup here on failure, because `unpackArchive` removes `extract` itself. The local budget
  // serves only callers that passed none.
  QM_TRY(unpackArchive(path, kind, extract, options.Budget != nullptr ? options.Budget : &local));
  return UnpackedRoot{extract, [extract] { (void)modfs::RemoveAll(extract); }};
}

}  // namespace qm
