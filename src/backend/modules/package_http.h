// The process-wide HTTP client of package import (libcurl).
//
// Only http and https are fetched, and plain http only from loopback hosts
// (127.0.0.0/8, ::1, "localhost"). Redirects are followed by hand, at most
// five, each target checked like the first URL; a redirect never leads from
// https to plain http. Bodies of answers outside 200-299 are never read.
// One time-out covers the whole exchange, redirects and body included; it
// is unset until package import first sets it (30 seconds), and tests may
// shorten it through `SetPackageHttpTimeout`.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "support/error.h"
#include "support/result.h"

namespace qm::pkgnet {

inline constexpr int kMaxRedirects = 5;
// A package archive may not exceed this many bytes.
inline constexpr int64_t kMaxDownloadBytes = 536870912;
// A body read whole into memory may not exceed this many bytes.
inline constexpr int64_t kMaxResponseBytes = 67108864;
inline constexpr int64_t kDefaultTimeoutMillis = 30000;
inline constexpr const char* kUserAgent = "Quillmorph/1.3";

// The client's time-out in milliseconds; 0 means none.
int64_t PackageHttpTimeout();
void SetPackageHttpTimeout(int64_t millis);
// Sets the 30-second time-out unless one is set already.
void EnsurePackageHttpTimeout();

// True when the text begins with "http://" or "https://" (letter case counts).
bool IsHTTPURL(std::string_view text);
// Whether the client would fetch this URL: "unsupported URL %q: only http
// and https are fetched" or "plain http URL %q refused: https is required
// except for loopback hosts" otherwise.
Error CheckFetchURL(std::string_view url);
// A location a registry answered: "registry location %q is not an http or
// https URL" unless it is one the client would fetch (never a local path).
Error CheckRegistryLocation(std::string_view location);
// The host of a URL, lower-cased (IPv6 hosts keep their brackets); "" when
// the text is not a URL with a host.
std::string URLHost(std::string_view url);
// The host and, when the URL gives one, ":" and the port, lower-cased; ""
// when the text is not a URL with a host.
std::string URLAuthority(std::string_view url);
// The path of a URL ("" when there is none or the text is not a URL).
std::string URLPath(std::string_view url);

struct HttpAnswer {
  long Status = 0;
  std::string StatusText;  // "404 Not Found": code, blank, reason phrase
  std::string FinalURL;    // the URL that answered, after redirects
  bool ok() const { return Status >= 200 && Status <= 299; }
};

struct HttpGetOptions {
  bool UserAgent = false;  // send User-Agent "Quillmorph/1.3"
  // Largest body accepted; past it the transfer stops with
  // Sprintf(LimitFormat, MaxBytes).
  int64_t MaxBytes = kMaxResponseBytes;
  std::string LimitFormat = "response larger than %d bytes";
  // Receives the body of a successful answer piece by piece; an error stops
  // the transfer and is returned.
  std::function<Error(std::string_view)> Sink;
};

// One GET. A transport failure (no answer: refused, timed out, broken, a
// refused redirect) is the error; any answer is returned with its status,
// and only a successful one has its body passed to the sink.
Result<HttpAnswer> HttpGet(std::string_view url, const HttpGetOptions& options);

struct HttpBody {
  HttpAnswer Answer;
  std::string Body;  // empty unless the answer succeeded
};
// A GET whose successful body is read whole (at most 64 MiB).
Result<HttpBody> HttpGetBody(std::string_view url, bool user_agent);

// The whole body of a successful GET; a transport failure unchanged, any
// other answer an error whose text is only the status text.
Result<std::string> fetchBytes(std::string_view endpoint);

}  // namespace qm::pkgnet
