// Built-ins that reach outside the program: random numbers, the working
// directory, directories and paths, the environment and the clock.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "eval/builtin_call.h"
#include "eval/text.h"
#include "support/format.h"

namespace qm::eval {

namespace {

// A text holding a NUL byte names no path (the system would see only the part
// before it).
bool hasNul(const std::string& text) { return text.find('\0') != std::string::npos; }

// Any failure of stat reads as "not there", including a parent directory that may not be searched.
// stat follows symbolic links, so a link to a directory counts as a directory and a dangling link
// does not exist.
bool pathExists(const std::string& path, bool wantDir) {
  if (hasNul(path)) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  return !wantDir || S_ISDIR(st.st_mode);
}

// Lowers the first letter so that the system's message reads on after a prefix: "No such file or
// directory" becomes "no such file or directory". A text that starts with two capitals is left
// alone, since it probably opens with an acronym.
std::string osError(int err) {
  std::string text = std::strerror(err);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z' && !(text.size() > 1 && text[1] >= 'A' && text[1] <= 'Z')) {
    text[0] = static_cast<char>(text[0] - 'A' + 'a');
  }
  return text;
}

// Creates the directory together with its missing parents, and succeeds if it is already there.
// After a failure part-way, the parents already made stay in place.
bool makeDirs(const std::string& path) {
  if (path.empty() || hasNul(path)) return false;
  if (pathExists(path, true)) return true;
  std::string current;
  size_t i = 0;
  if (path[0] == '/') {
    current = "/";
    i = 1;
  }
  // Walks the path one part at a time, growing `current`: "/a//b/" makes "/a", then "/a/b". Empty
  // parts from doubled or trailing slashes are skipped.
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    i = slash + 1;
    if (part.empty()) continue;
    if (!current.empty() && current.back() != '/') current.push_back('/');
    current += part;
    // An existing entry is no failure here, as parents are often present and another process may
    // create one at the same moment.
    if (::mkdir(current.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  // EEXIST is also reported for a plain file, so the last word is whether the full path is now a
  // directory.
  return pathExists(path, true);
}

// Lexical clean-up of a slash-separated path.
std::string cleanPath(const std::string& path) {
  if (path.empty()) return ".";
  bool rooted = path[0] == '/';
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= path.size()) {
    size_t slash = path.find('/', i);
    if (slash == std::string::npos) slash = path.size();
    std::string part = path.substr(i, slash - i);
    i = slash + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // A ".." removes the part before it, so "a/b/../c" becomes "a/c". With nothing to remove it
      // is kept in a relative path, where "../x" must stay as it is, and dropped at the root,
      // where "/.." is "/".
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back("..");
      }
      continue;
    }
    parts.push_back(part);
  }
  std::string out = rooted ? "/" : "";
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out.push_back('/');
    out += parts[k];
  }
  // Everything cancelled out, as in "a/..", which leaves the current directory.
  if (out.empty()) return ".";
  return out;
}

// Takes the path by value because trailing slashes are cut off first: "/a/b/" gives "b". An empty
// path gives "." and one made of slashes only gives "/".
std::string baseName(std::string path) {
  if (path.empty()) return ".";
  while (path.size() > 0 && path.back() == '/') path.pop_back();
  if (path.empty()) return "/";
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Keeps the last slash in the cut, so that "/a" leaves "/" and not an empty text; cleanPath then
// drops a slash that is not needed. "a" gives ".", and "/a/b/" gives "/a/b".
std::string dirName(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  return cleanPath(dir);
}

}  // namespace

// ---- random numbers ----

// runif and rnorm.
bool builtinRandom(BuiltinCall& c, Value& out) {
  runState& st = c.st;
  double count = std::trunc(runNumber(c.first));
  if (std::isnan(count) || count < 0) return st.failText("invalid arguments");
  // The length is checked before the list is allocated.
  if (!st.checkLength(count)) return false;
  size_t k = static_cast<size_t>(count);
  double* d;
  out = NewNumberList(k, &d);
  const bool uniform = c.id == Builtin::Runif;
  // Takes one value from the run's generator per element, in order, so the same seed and the same
  // calls give the same numbers.
  for (size_t i = 0; i < k; ++i) d[i] = uniform ? st.rng().Float64() : st.rng().NormFloat64();
  return true;
}

// Reseeds the generator that runif, rnorm and sample share, so it affects all their later draws in
// this run. The seed is the number cut to an integer; the result is null.
bool builtinSetSeed(BuiltinCall& c, Value& out) {
  c.st.rng().Seed(Truncate(runNumber(c.first)));
  out = Value();
  return true;
}

// ---- process and system ----

// file.exists and dir.exists.
bool builtinPathExists(BuiltinCall& c, Value& out) {
  const bool wantDir = c.id == Builtin::DirExists;
  bool ok = true;
  out = runMap(c.first, [&](const Value& e) {
    std::string t;
    if (!ok || !c.st.text(e, t)) {
      ok = false;
      return Value::Logical(false);
    }
    return Value::Logical(pathExists(t, wantDir));
  });
  return ok;
}

// Doubles the buffer while the system reports that the path does not fit. Growth ends once a
// buffer above 1 MiB has failed too; other errors are reported at once.
bool builtinGetwd(BuiltinCall& c, Value& out) {
  std::vector<char> buf(4096);
  while (::getcwd(buf.data(), buf.size()) == nullptr) {
    if (errno != ERANGE || buf.size() > (size_t{1} << 20)) return c.st.failText("getwd: " + osError(errno));
    buf.resize(buf.size() * 2);
  }
  out = Value::String(buf.data());
  return true;
}

// Changes the directory of the whole process, so relative paths in later calls resolve against the
// new one. The result is null, not the previous directory.
bool builtinSetwd(BuiltinCall& c, Value& out) {
  std::string path;
  if (!c.st.text(c.first, path)) return false;
  if (hasNul(path)) return c.st.fail(Errorf("chdir %s: %s", path, osError(EINVAL)));
  if (::chdir(path.c_str()) != 0) return c.st.fail(Errorf("chdir %s: %s", path, osError(errno)));
  out = Value();
  return true;
}

// Answers false when the directory cannot be made, rather than stopping the run. Only a failure to
// turn the argument into text is an error.
bool builtinDirCreate(BuiltinCall& c, Value& out) {
  std::string path;
  if (!c.st.text(c.first, path)) return false;
  out = Value::Logical(makeDirs(path));
  return true;
}

// An unset variable gives an empty text, the same as one that is set but empty.
bool builtinSysGetenv(BuiltinCall& c, Value& out) {
  std::string name;
  if (!c.st.text(c.first, name)) return false;
  const char* v = hasNul(name) ? nullptr : std::getenv(name.c_str());
  out = Value::String(v ? v : "");
  return true;
}

// Sys.time (seconds since the epoch) and Sys.Date (days since the epoch).
bool builtinSysTime(BuiltinCall& c, Value& out) {
  auto ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  double seconds = static_cast<double>(ns) / 1e9;
  // The date is the number of whole days in UTC: 90000 seconds is day 1.
  out = Value::Number(c.id == Builtin::SysTime ? seconds : std::floor(seconds / 86400));
  return true;
}

// basename and dirname.
bool builtinPathPart(BuiltinCall& c, Value& out) {
  std::string path;
  if (!c.st.text(c.first, path)) return false;
  out = Value::String(c.id == Builtin::Basename ? baseName(path) : dirName(path));
  return true;
}

}  // namespace qm::eval
