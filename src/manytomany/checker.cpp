#include "manytomany/checker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>

#include "lang/language.h"
#include "manytomany/checker_server.h"
#include "support/process.h"
#include "support/unicode.h"

namespace qm {

namespace {

// The name a tool of the language table goes by on this system when it is
// not installed under the table's own name.
std::string_view systemAlternative(std::string_view tool) {
  for (const LanguageInfo& info : AllLanguages()) {
    if (info.checker_tool == tool) return info.checker_fallback;
  }
  return {};
}

constexpr std::string_view kSyntaxMarkers[] = {
    "syntax error",  "expected ",   "unexpected ",     "unterminated",  "unclosed",          "mismatched input",
    "illegal start", "not a statement", "reached end", "invalid token", "missing delimiter", "parse error",
};

constexpr std::string_view kResolutionMarkers[] = {
    "undeclared",           "not declared",           "cannot find value",       "cannot find function",
    "cannot find type",     "cannot find symbol",     "failed to resolve",       "unknown type name",
    "implicit declaration", "unresolved reference",   "not found in this scope", "symbol nicht gefunden",
    "variable nicht gefunden", "klasse nicht gefunden", "typ nicht gefunden",   "bezeichner nicht gefunden",
};

struct SignatureRule {
  std::string_view pattern;
  std::string_view signature;
};

constexpr SignatureRule kSignatures[] = {
    {"expected expression", "expected expression"},
    {"expected statement", "expected statement"},
    {"unexpected token", "unexpected token"},
    {"expected ';'", "missing delimiter"},
    {"expected `;`", "missing delimiter"},
    {"invalid operator", "invalid operator"},
    {"invalid call", "invalid call"},
    {"invalid index", "invalid index"},
    {"invalid declaration", "invalid declaration"},
    {"invalid assignment", "invalid assignment target"},
};

// Lower-cases per code point (simple case mapping), the way the markers are
// searched for.
std::string lowerText(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char32_t r : unicode::ToRunes(s)) unicode::AppendRune(out, unicode::ToLower(r));
  return out;
}

bool containsAny(const std::string& text, const std::string_view* begin, const std::string_view* end) {
  for (const std::string_view* m = begin; m != end; ++m) {
    if (text.find(*m) != std::string::npos) return true;
  }
  return false;
}

std::string trimSpace(std::string_view s) { return std::string(unicode::TrimSpace(s)); }

constexpr int64_t kDefaultTimeoutMs = 20000;

// The limit of one check: 20 s, or less when QUILLMORPH_SYNTAX_CHECK_SECONDS
// names a smaller positive number of seconds (anything else is ignored).
int64_t initialTimeoutMs() {
  const char* text = std::getenv("QUILLMORPH_SYNTAX_CHECK_SECONDS");
  if (text == nullptr || *text == '\0') return kDefaultTimeoutMs;
  char* end = nullptr;
  errno = 0;
  const double seconds = std::strtod(text, &end);
  if (errno != 0 || end == text || *end != '\0' || !(seconds > 0)) return kDefaultTimeoutMs;
  const double ms = seconds * 1000;
  if (!(ms < static_cast<double>(kDefaultTimeoutMs))) return kDefaultTimeoutMs;
  return ms < 1 ? 1 : static_cast<int64_t>(ms);
}

std::atomic<int64_t> g_timeout_ms{initialTimeoutMs()};

std::mutex g_tool_mutex;
std::map<std::string, syntaxToolPath, std::less<>>& toolCache() {
  static auto* cache = new std::map<std::string, syntaxToolPath, std::less<>>();
  return *cache;
}

// The tool's absolute path along PATH. An unset or empty PATH names no
// directory; an empty entry is the current directory. A path found through a
// relative entry is made absolute, since the tool runs in another directory.
syntaxToolPath searchPath(std::string_view tool) {
  if (tool.empty()) return {};
  const char* env = std::getenv("PATH");
  std::string path = env != nullptr ? env : "";
  if (path.empty()) return {};
  std::string cwd;
  if (char* here = ::getcwd(nullptr, 0)) {
    cwd = here;
    std::free(here);
  }
  size_t start = 0;
  for (;;) {
    size_t colon = path.find(':', start);
    std::string dir = path.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (dir.empty()) dir.push_back('.');
    if (dir[0] != '/' && !cwd.empty()) dir.insert(0, cwd + '/');
    std::string candidate = dir + "/" + std::string(tool);
    struct stat st;
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
      return {candidate, true};
    }
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return {};
}

// The answers the tools gave to the last texts of this thread. The ladder
// checks a text where it is projected and again where it is accepted, and
// one program gives the same text of a target from every source language; a
// compiler run costs far more than looking the answer up. An answer is kept
// only when the tool ran and ended by itself, under the tool as it is on disk
// (path, file identity, size and time of change), the time limit, the target
// and the whole text.
struct KeptAnswer {
  std::string target;
  std::string tool;  // the resolved path
  struct stat identity;
  std::chrono::milliseconds timeout;
  std::string text;
  TargetSyntaxCheck answer;
};

constexpr size_t kKeptAnswers = 32;
constexpr size_t kLargestKeptText = 1 << 20;

std::mutex g_answers_mutex;
std::deque<KeptAnswer>& keptAnswers() {
  static auto* kept = new std::deque<KeptAnswer>();
  return *kept;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

std::optional<TargetSyntaxCheck> keptAnswer(std::string_view target, const std::string& tool,
                                            const struct stat& identity, std::chrono::milliseconds timeout,
                                            std::string_view text) {
  std::lock_guard<std::mutex> lock(g_answers_mutex);
  for (const KeptAnswer& kept : keptAnswers()) {
    if (kept.target == target && kept.tool == tool && sameFile(kept.identity, identity) && kept.timeout == timeout &&
        kept.text == text) {
      return kept.answer;
    }
  }
  return std::nullopt;
}

void keepAnswer(std::string_view target, const std::string& tool, const struct stat& identity,
                std::chrono::milliseconds timeout, std::string_view text, const TargetSyntaxCheck& answer) {
  if (text.size() > kLargestKeptText) return;
  std::lock_guard<std::mutex> lock(g_answers_mutex);
  std::deque<KeptAnswer>& kept = keptAnswers();
  if (kept.size() >= kKeptAnswers) kept.pop_front();
  kept.push_back(KeptAnswer{std::string(target), tool, identity, timeout, std::string(text), answer});
}

// A fresh temporary directory, removed (errors ignored) when it goes out of scope.
class TempDir {
 public:
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
    std::string templ = base + "/quillmorph-syntax-XXXXXX";
    if (::mkdtemp(templ.data()) == nullptr) {
      error_ = "mkdtemp " + templ + ": " + std::strerror(errno);
    } else {
      path_ = templ;
    }
  }
  ~TempDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  std::string error_;
};

// Writes the text with mode 0600; an empty result on success.
std::string writeFile(const std::string& path, std::string_view text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return "open " + path + ": " + std::strerror(errno);
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      std::string err = "write " + path + ": " + std::strerror(errno);
      ::close(fd);
      return err;
    }
    done += static_cast<size_t>(n);
  }
  if (::close(fd) != 0) return "close " + path + ": " + std::strerror(errno);
  return {};
}

// A time limit in seconds as written in a refusal: "20 s", "0.25 s".
std::string secondsText(std::chrono::milliseconds limit) {
  const int64_t ms = limit.count();
  std::string text = std::to_string(ms / 1000);
  if (int64_t frac = ms % 1000; frac != 0) {
    std::string digits = std::to_string(1000 + frac).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text + " s";
}

}  // namespace

std::string syntaxFileName(std::string_view target) {
  std::optional<LanguageId> language = LanguageNamed(target);
  if (!language) return {};
  return std::string(Info(*language).checker_file);
}

std::pair<std::string, std::vector<std::string>> syntaxCommand(std::string_view target, std::string_view file) {
  std::optional<LanguageId> language = LanguageNamed(target);
  if (!language || Info(*language).checker_tool.empty()) return {};
  const LanguageInfo& info = Info(*language);
  const std::filesystem::path dir = std::filesystem::path(file).parent_path();
  constexpr std::string_view kBeside = "{dir}/";
  std::vector<std::string> args;
  for (std::string_view arg : info.checker_args) {
    if (arg == "{file}") {
      args.emplace_back(file);
    } else if (arg == "{dir}") {
      args.push_back(dir.string());
    } else if (arg.starts_with(kBeside)) {
      args.push_back((dir / arg.substr(kBeside.size())).string());
    } else {
      args.emplace_back(arg);
    }
  }
  return {std::string(info.checker_tool), std::move(args)};
}

syntaxToolPath resolveSyntaxTool(std::string_view tool) {
  {
    std::lock_guard<std::mutex> lock(g_tool_mutex);
    auto it = toolCache().find(tool);
    if (it != toolCache().end()) return it->second;
  }
  // The search runs unlocked; the first entry stored for a name wins.
  syntaxToolPath found = searchPath(tool);
  std::lock_guard<std::mutex> lock(g_tool_mutex);
  auto [it, inserted] = toolCache().emplace(std::string(tool), found);
  return it->second;
}

void resetSyntaxToolCacheForTesting() {
  StopKeptSyntaxCheckers();
  {
    std::lock_guard<std::mutex> lock(g_tool_mutex);
    toolCache().clear();
  }
  std::lock_guard<std::mutex> lock(g_answers_mutex);
  keptAnswers().clear();
}

std::chrono::milliseconds syntaxCheckTimeout() { return std::chrono::milliseconds(g_timeout_ms.load()); }
void setSyntaxCheckTimeout(std::chrono::milliseconds limit) { g_timeout_ms.store(limit.count()); }

bool syntaxIsBlockedOnlyBySemanticResolution(std::string_view diagnostic) {
  std::string lower = lowerText(diagnostic);
  if (containsAny(lower, std::begin(kSyntaxMarkers), std::end(kSyntaxMarkers))) return false;
  return containsAny(lower, std::begin(kResolutionMarkers), std::end(kResolutionMarkers));
}

std::string SyntaxFailureSignature(std::string_view diagnostic) {
  std::string lower = lowerText(diagnostic);
  for (const SignatureRule& rule : kSignatures) {
    if (lower.find(rule.pattern) != std::string::npos) return std::string(rule.signature);
  }
  return trimSpace(diagnostic).empty() ? std::string() : std::string("other");
}

namespace {
thread_local SyntaxCheckRequestScope* t_requestChecks = nullptr;
}  // namespace

SyntaxCheckRequestScope::SyntaxCheckRequestScope() : outer_(t_requestChecks) { t_requestChecks = this; }
SyntaxCheckRequestScope::~SyntaxCheckRequestScope() { t_requestChecks = outer_; }

TargetSyntaxCheck CheckTargetSyntax(std::string_view target, std::string_view source) {
  if (t_requestChecks != nullptr) {
    for (const auto& [name, refused] : t_requestChecks->timedOut_) {
      if (name == target) return refused;
    }
  }
  TargetSyntaxCheck check;
  std::string file_name = syntaxFileName(target);
  if (file_name.empty()) {
    check.Failure = "unknown target";
    return check;
  }
  // The tool is looked up before anything is written: without one the text
  // stays unchecked and no temporary directory is made (the common case of
  // a batch on a system with few compilers installed).
  const std::string tool = syntaxCommand(target, file_name).first;
  syntaxToolPath resolved = resolveSyntaxTool(tool);
  std::string_view alternative;
  if (!resolved.ok) {
    alternative = systemAlternative(tool);
    if (!alternative.empty()) resolved = resolveSyntaxTool(alternative);
  }
  if (!resolved.ok) {
    check.Tool = tool;
    check.Failure = "tool unavailable";
    return check;
  }
  struct stat identity {};
  const bool identified = ::stat(resolved.path.c_str(), &identity) == 0;
  const std::chrono::milliseconds timeout = syntaxCheckTimeout();
  if (identified) {
    if (std::optional<TargetSyntaxCheck> kept = keptAnswer(target, resolved.path, identity, timeout, source)) {
      return *kept;
    }
  }
  TempDir dir;
  if (dir.path().empty()) {
    check.Failure = dir.error();
    return check;
  }
  std::string file = dir.path() + "/" + file_name;
  if (std::string err = writeFile(file, source); !err.empty()) {
    check.Failure = err;
    return check;
  }
  std::vector<std::string> args = syntaxCommand(target, file).second;
  // csc references System.Numerics by default (the C# runtime's exact
  // integers use its BigInteger); Mono's mcs needs it named.
  if (alternative == "mcs") args.insert(args.begin(), "-r:System.Numerics");
  check.Tool = tool;

  // A tool with a kept form checks the text there; the tool runs on its own
  // when it has none or it cannot start.
  Result<ProcessOutcome> run = ProcessOutcome{};
  if (std::optional<ProcessOutcome> kept = RunKeptSyntaxCheck({target, resolved.path, args, dir.path(), timeout})) {
    run = std::move(*kept);
  } else {
    ProcessSpec spec;
    spec.path = resolved.path;
    spec.args = args;
    spec.dir = dir.path();
    spec.timeout = timeout;
    run = RunProcess(spec);
  }
  check.Checked = true;
  if (run.ok() && run->success()) {
    check.Valid = true;
  } else if (run.ok() && run->timed_out) {
    // A tool stopped at the limit gave no verdict: the text is refused, and
    // the refusal says so (its partial output, if any, follows).
    check.TimedOut = true;
    check.Failure = "syntax check of " + std::string(target) + " timed out after " + secondsText(timeout);
    if (std::string partial = trimSpace(run->output); !partial.empty()) check.Failure += ": " + partial;
    if (t_requestChecks != nullptr) t_requestChecks->timedOut_.emplace_back(std::string(target), check);
  } else if (!run.ok() || !run->started) {
    check.Failure = "syntax check of " + std::string(target) + " could not run " + tool + ": " +
                    (run.ok() ? run->start_error : run.error().Text());
  } else {
    std::string diagnostic = run.ok() ? trimSpace(run->output) : std::string();
    if (syntaxIsBlockedOnlyBySemanticResolution(diagnostic)) {
      check.Valid = true;
      check.Failure = diagnostic;
      check.SemanticDiagnostics = true;
    } else {
      check.Failure = SyntaxFailureSignature(diagnostic) + ": " + diagnostic;
    }
  }
  if (identified && run.ok() && run->exited && !run->timed_out) {
    keepAnswer(target, resolved.path, identity, timeout, source, check);
  }
  return check;
}

}  // namespace qm
