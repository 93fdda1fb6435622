/*
 * Fetches URLs with a libcurl that is loaded at run time, and judges which URLs may be fetched at
 * all. HttpGet drives the exchange: for each hop it checks the URL, runs one transfer whose
 * callbacks fill a Transfer on its stack, and then returns the answer or moves on to the redirect
 * target. HttpGetBody and fetchBytes are layers over it that gather the body in memory. The shared
 * state is the time-out, an atomic, and the library table, which is built once on first use.
 */
#include "backend/modules/package_http.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>

#include "backend/modules/shared_library.h"
#include "support/format.h"
#include "backend/modules/module_text.h"

namespace qm::pkgnet {

namespace {

using moduletext::Lower;

// Zero stands for no time-out. HttpGet reads it once at its start, so a change does not reach a
// request already running.
std::atomic<int64_t> g_timeout_millis{0};

// libcurl is opened on the first URL check or transfer, not at start: most
// runs fetch nothing, and loading it with the libraries it needs costs a
// small translation a tenth of its time.
struct CurlLibrary {
  // The types are taken from the libcurl header, so calls through the pointers are checked like
  // direct ones. They may be called only when failure is empty, because otherwise some can still
  // be null.
  decltype(&::curl_global_init) global_init = nullptr;
  decltype(&::curl_url) url = nullptr;
  decltype(&::curl_url_set) url_set = nullptr;
  decltype(&::curl_url_get) url_get = nullptr;
  decltype(&::curl_url_cleanup) url_cleanup = nullptr;
  decltype(&::curl_free) free = nullptr;
  decltype(&::curl_easy_init) easy_init = nullptr;
  decltype(&::curl_easy_setopt) easy_setopt = nullptr;
  decltype(&::curl_easy_perform) easy_perform = nullptr;
  decltype(&::curl_easy_getinfo) easy_getinfo = nullptr;
  decltype(&::curl_easy_cleanup) easy_cleanup = nullptr;
  decltype(&::curl_easy_strerror) easy_strerror = nullptr;
  std::string failure;  // why the library is not there; empty when loaded
};

const CurlLibrary& Curl() {
  // A function-local static is initialised once even when several threads arrive together. A
  // failed load is kept as well, so it is not tried again in this process.
  static const CurlLibrary lib = [] {
    CurlLibrary l;
    SharedLibrary opened("libcurl.so.4", "libcurl");
    if (!opened.failure().empty()) {
      l.failure = opened.failure();
      return l;
    }
    opened.Bind(l.global_init, "curl_global_init");
    opened.Bind(l.url, "curl_url");
    opened.Bind(l.url_set, "curl_url_set");
    opened.Bind(l.url_get, "curl_url_get");
    opened.Bind(l.url_cleanup, "curl_url_cleanup");
    opened.Bind(l.free, "curl_free");
    opened.Bind(l.easy_init, "curl_easy_init");
    opened.Bind(l.easy_setopt, "curl_easy_setopt");
    opened.Bind(l.easy_perform, "curl_easy_perform");
    opened.Bind(l.easy_getinfo, "curl_easy_getinfo");
    opened.Bind(l.easy_cleanup, "curl_easy_cleanup");
    opened.Bind(l.easy_strerror, "curl_easy_strerror");
    l.failure = opened.failure();
    // Global initialisation runs inside the static's initialiser, before any thread can get the
    // table and start a transfer. It is skipped when a symbol did not bind, since the pointer
    // itself might then be null.
    if (l.failure.empty()) l.global_init(CURL_GLOBAL_DEFAULT);
    return l;
  }();
  return lib;
}

// The library once loaded, or why it cannot be.
Error CurlAvailable() {
  const CurlLibrary& lib = Curl();
  if (lib.failure.empty()) return {};
  return Errorf("libcurl cannot be loaded: %s", lib.failure);
}

struct ParsedURL {
  std::string Scheme;  // lower case
  std::string Host;    // lower case; IPv6 in brackets
  std::string Port;    // only when the URL names one
  std::string Path;
};

// Parsed with libcurl's own URL parser, so that what is checked is what the
// transfer will use.
bool ParseURL(std::string_view url, ParsedURL* out) {
  // An Error tests true when it holds a failure, so this leaves when the library is not there.
  if (CurlAvailable()) return false;
  const CurlLibrary& curl = Curl();
  CURLU* handle = curl.url();
  if (handle == nullptr) return false;
  std::string text(url);
  // The flag lets schemes unknown to libcurl parse as well, which leaves the judgement of the
  // scheme to CheckFetchURL.
  bool ok = curl.url_set(handle, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
  char* scheme = nullptr;
  char* host = nullptr;
  if (ok) ok = curl.url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  if (ok) ok = curl.url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK;
  if (ok) {
    out->Scheme = Lower(scheme);
    out->Host = Lower(host);
    char* port = nullptr;
    if (curl.url_get(handle, CURLUPART_PORT, &port, 0) == CURLUE_OK && port) out->Port = port;
    curl.free(port);
    char* path = nullptr;
    if (curl.url_get(handle, CURLUPART_PATH, &path, 0) == CURLUE_OK && path) out->Path = path;
    curl.free(path);
  }
  // These strings belong to libcurl and must go back through its own free, which accepts null. The
  // clean-up runs after a failed parse too.
  curl.free(scheme);
  curl.free(host);
  curl.url_cleanup(handle);
  return ok && !out->Host.empty();
}

// Expects the lower-case, bracketed form that ParseURL produces. No name is looked up: apart from
// "localhost", only literal addresses can pass.
bool LoopbackHost(const std::string& host) {
  if (host == "localhost") return true;
  std::string bare = host;
  if (bare.size() >= 2 && bare.front() == '[' && bare.back() == ']') {
    bare = bare.substr(1, bare.size() - 2);
    in6_addr six{};
    // Comparing the binary form accepts each spelling of the address, "[0:0:0:0:0:0:0:1]" as well
    // as "[::1]".
    return inet_pton(AF_INET6, bare.c_str(), &six) == 1 && std::memcmp(&six, &in6addr_loopback, sizeof six) == 0;
  }
  in_addr four{};
  if (inet_pton(AF_INET, bare.c_str(), &four) != 1) return false;
  return (ntohl(four.s_addr) >> 24) == 127;
}

const char* ReasonPhrase(long code) {
  switch (code) {
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 410: return "Gone";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    default: return "";
  }
}

// "HTTP/1.1 404 Not Found" -> "404 Not Found"; a status line without a
// reason phrase gets the standard one.
std::string StatusTextOf(const std::string& status_line, long code) {
  size_t space = status_line.find(' ');
  if (space != std::string::npos) {
    std::string rest = status_line.substr(space + 1);
    size_t second = rest.find(' ');
    // HTTP/2 has no reason phrase, so "HTTP/2 404" leaves "404" with no second blank, and the text
    // is then built from the code as "404 Not Found".
    if (second != std::string::npos && second + 1 < rest.size()) return rest;
  }
  return std::to_string(code) + " " + ReasonPhrase(code);
}

bool IsRedirect(long code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

// What the callbacks of one hop share with HttpGet. Both pointers are borrowed, and the object
// must stay in place until the transfer has ended, since libcurl holds its address.
struct Transfer {
  CURL* curl = nullptr;
  const HttpGetOptions* options = nullptr;
  std::string status_line;
  bool body_refused = false;
  int64_t received = 0;
  Error sink_error;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::string line(data, size * count);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  // One transfer can bring several header blocks, for instance an interim 100 before the final
  // answer; the last status line wins.
  if (line.rfind("HTTP/", 0) == 0) t->status_line = line;
  return size * count;
}

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  long code = 0;
  Curl().easy_getinfo(t->curl, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) {
    // Taking fewer bytes than offered makes libcurl stop with CURLE_WRITE_ERROR. The flag tells
    // HttpGet that this stop was wanted and that the status still counts as an answer.
    t->body_refused = true;
    return 0;
  }
  t->received += static_cast<int64_t>(n);
  // The piece is counted before the sink sees it, so the sink never gets more than MaxBytes in
  // total. A body of exactly MaxBytes passes.
  if (t->received > t->options->MaxBytes) {
    t->sink_error = Errorf(t->options->LimitFormat, static_cast<long long>(t->options->MaxBytes));
    return 0;
  }
  if (t->options->Sink) {
    if (Error err = t->options->Sink(std::string_view(data, n))) {
      t->sink_error = err;
      return 0;
    }
  }
  return n;
}

}  // namespace

int64_t PackageHttpTimeout() { return g_timeout_millis.load(); }

void SetPackageHttpTimeout(int64_t millis) { g_timeout_millis.store(millis < 0 ? 0 : millis); }

void EnsurePackageHttpTimeout() {
  int64_t none = 0;
  // The exchange happens only while the value is 0, in one atomic step, so a time-out set earlier
  // is kept. One set to 0 counts as unset and is replaced.
  g_timeout_millis.compare_exchange_strong(none, kDefaultTimeoutMillis);
}

bool IsHTTPURL(std::string_view text) { return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0; }

Error CheckFetchURL(std::string_view url) {
  // Asked first because ParseURL also returns false when the library is missing, and that would be
  // reported as an unsupported URL.
  if (Error missing = CurlAvailable()) return Errorf("cannot check URL %q: %s", url, missing.Text());
  ParsedURL parsed;
  if (!ParseURL(url, &parsed) || (parsed.Scheme != "http" && parsed.Scheme != "https")) {
    return Errorf("unsupported URL %q: only http and https are fetched", url);
  }
  if (parsed.Scheme == "http" && !LoopbackHost(parsed.Host)) {
    return Errorf("plain http URL %q refused: https is required except for loopback hosts", url);
  }
  return {};
}

Error CheckRegistryLocation(std::string_view location) {
  if (!IsHTTPURL(location)) return Errorf("registry location %q is not an http or https URL", location);
  return CheckFetchURL(location);
}

std::string URLHost(std::string_view url) {
  ParsedURL parsed;
  return ParseURL(url, &parsed) ? parsed.Host : std::string();
}

std::string URLAuthority(std::string_view url) {
  ParsedURL parsed;
  if (!ParseURL(url, &parsed)) return "";
  return parsed.Port.empty() ? parsed.Host : parsed.Host + ":" + parsed.Port;
}

std::string URLPath(std::string_view url) {
  ParsedURL parsed;
  return ParseURL(url, &parsed) ? parsed.Path : std::string();
}

Result<HttpAnswer> HttpGet(std::string_view url, const HttpGetOptions& options) {
  if (Error missing = CurlAvailable()) return Errorf("Get %q: %s", url, missing.Text());
  const CurlLibrary& lib = Curl();
  using Clock = std::chrono::steady_clock;
  const int64_t timeout = PackageHttpTimeout();
  // Fixed once before the first hop, so redirects share one allowance. With 30000 ms and a first
  // hop of 12000 ms, the second hop gets 18000 ms.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout);
  std::string current(url);
  for (int hop = 0;; ++hop) {
    QM_TRY(CheckFetchURL(current));
    int64_t remaining = 0;
    if (timeout > 0) {
      remaining =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      // Zero must not reach CURLOPT_TIMEOUT_MS, where it would mean no time-out.
      if (remaining <= 0) return Errorf("Get %q: request timed out", current);
    }
    CURL* curl = lib.easy_init();
    if (curl == nullptr) return Errorf("Get %q: cannot start a transfer", current);
    Transfer t;
    t.curl = curl;
    t.options = &options;
    lib.easy_setopt(curl, CURLOPT_URL, current.c_str());
    lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl must not follow redirects itself, or their targets would skip CheckFetchURL and the
    // downgrade test below.
    lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    // Keeps libcurl from using signals for time-outs, which does not suit a process with several
    // threads.
    lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Loopback hosts are reached directly even when the environment names a proxy.
    lib.easy_setopt(curl, CURLOPT_NOPROXY, "localhost,127.0.0.0/8,::1");
    lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    lib.easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    lib.easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    if (options.UserAgent) lib.easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent);
    if (timeout > 0) lib.easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(remaining));
    CURLcode code = lib.easy_perform(curl);
    long status = 0;
    lib.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    std::string redirect;
    // The target belongs to the handle and must be copied before easy_cleanup. libcurl has already
    // made it absolute, so a relative Location works as the next URL.
    if (char* target = nullptr; lib.easy_getinfo(curl, CURLINFO_REDIRECT_URL, &target) == CURLE_OK && target) {
      redirect = target;
    }
    lib.easy_cleanup(curl);

    // Comes before the libcurl code, which would only say that writing failed and hide the limit
    // or the sink's own error.
    if (t.sink_error) return t.sink_error;
    if (code != CURLE_OK && !(code == CURLE_WRITE_ERROR && t.body_refused)) {
      // The library's short text: the long one carries timings, and answers
      // must read the same on every run.
      return Errorf("Get %q: %s", current, std::string(lib.easy_strerror(code)));
    }
    // A redirect status without a target is handed back as an ordinary answer.
    if (IsRedirect(status) && !redirect.empty()) {
      // hop counts from 0, so five redirects are followed in at most six requests, and a sixth
      // redirect is the error.
      if (hop == kMaxRedirects) return Errorf("Get %q: stopped after %d redirects", current, kMaxRedirects);
      ParsedURL from;
      ParsedURL to;
      // CheckFetchURL would let plain http to a loopback host pass, so the step down from https
      // needs its own test.
      if (ParseURL(current, &from) && ParseURL(redirect, &to) && from.Scheme == "https" && to.Scheme == "http") {
        return Errorf("redirect from %q to plain http URL %q refused", current, redirect);
      }
      current = redirect;
      continue;
    }
    HttpAnswer answer;
    answer.Status = status;
    answer.StatusText = StatusTextOf(t.status_line, status);
    answer.FinalURL = current;
    return answer;
  }
}

Result<HttpBody> HttpGetBody(std::string_view url, bool user_agent) {
  HttpBody out;
  HttpGetOptions options;
  options.UserAgent = user_agent;
  // The sink may hold a reference to the local out because HttpGet calls it only before returning.
  // The size limit is the default of HttpGetOptions.
  options.Sink = [&out](std::string_view piece) {
    out.Body.append(piece);
    return Error();
  };
  QM_TRY_ASSIGN(out.Answer, HttpGet(url, options));
  return out;
}

Result<std::string> fetchBytes(std::string_view endpoint) {
  QM_TRY_ASSIGN(HttpBody got, HttpGetBody(endpoint, false));
  if (!got.Answer.ok()) return Error::New(got.Answer.StatusText);
  return std::move(got.Body);
}

}  // namespace qm::pkgnet
