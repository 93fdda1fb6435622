/*
 * Answers syntax checks for Python, R, Java and Kotlin from a long-lived child process, one per
 * target and tool path, so that the interpreter or JVM need not start for each text.
 * RunKeptSyntaxCheck finds the Entry, has launchFor build the command and Checker start it when
 * none is running, then exchanges one request and one answer over a socket. Entries live in one
 * map behind g_entries_mu, and each has its own mutex, held for the whole check. After a timeout
 * or a broken exchange the process is stopped, because its stream can no longer be matched to
 * requests.
 */
#include "manytomany/checker_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "lang/language.h"
#include "manytomany/checker.h"

#ifndef CLOSE_RANGE_CLOEXEC
// For system headers that lack the name; the value is the Linux kernel's own. With this flag
// close_range marks descriptors close-on-exec instead of closing them at once.
#define CLOSE_RANGE_CLOEXEC (1U << 2)
#endif

namespace qm {
namespace keptcheck {

using Clock = std::chrono::steady_clock;

// Each of the three embedded servers writes this line when it is ready for requests, and
// Checker::start compares the whole line. A change here has to be made in the Python, R and Java
// texts too, or no checker starts.
constexpr std::string_view kGreeting = "quillmorph-syntax-server 1\n";

// The Python checker: each check runs the module the arguments name with -m
// (py_compile) as `python -m` would, in the check's directory, its output
// and exit status captured.
constexpr std::string_view kPythonServer = R"PY(
import io, os, runpy, sys, traceback
def serve():
    inp, out = sys.stdin.buffer, sys.stdout.buffer
    def line():
        text = inp.readline()
        if not text:
            sys.exit(0)
        return text
    def frame():
        return inp.read(int(line())).decode('utf-8', 'surrogateescape')
    out.write(b'quillmorph-syntax-server 1\n')
    out.flush()
    while True:
        count = int(line())
        where = frame()
        args = [frame() for _ in range(count - 1)]
        text = io.StringIO()
        code = 0
        saved = sys.argv, sys.stdin, sys.stdout, sys.stderr
        try:
            os.chdir(where)
            sys.stdin, sys.stdout, sys.stderr = io.StringIO(''), text, text
            if len(args) < 2 or args[0] != '-m':
                raise SystemExit('unsupported arguments')
            sys.argv = [args[1]] + args[2:]
            runpy.run_module(args[1], run_name='__main__', alter_sys=True)
        except SystemExit as stop:
            if stop.code is None:
                code = 0
            elif isinstance(stop.code, int):
                code = stop.code
            else:
                print(stop.code, file=text)
                code = 1
        except BaseException:
            traceback.print_exc(file=text)
            code = 1
        finally:
            sys.argv, sys.stdin, sys.stdout, sys.stderr = saved
        data = text.getvalue().encode('utf-8', 'surrogateescape')
        out.write(b'%d %d\n' % (code & 255, len(data)) + data)
        out.flush()
serve()
)PY";

// The R checker: each check evaluates the expression of the arguments' -e
// as Rscript would, in the check's directory, with commandArgs() giving the
// arguments after it, printing what is visible; an error is written as R's
// top level writes it.
constexpr std::string_view kRServer = R"RS(
local({
  input <- file("stdin", open = "rb")
  line <- function() {
    text <- readLines(input, n = 1L, warn = FALSE)
    if (length(text) == 0L) quit(save = "no", status = 0L)
    text
  }
  frame <- function() {
    size <- as.integer(line())
    if (size == 0L) return("")
    rawToChar(readBin(input, "raw", size))
  }
  errorText <- function(e) {
    call <- conditionCall(e)
    message <- conditionMessage(e)
    if (is.null(call)) return(paste0("Error: ", message, "\n"))
    dcall <- deparse(call, nlines = 1L)
    prefix <- paste0("Error in ", dcall, " : ")
    first <- strsplit(message, "\n", fixed = TRUE)[[1L]][1L]
    if (is.na(first)) first <- ""
    width <- 14L + nchar(dcall, type = "w", allowNA = TRUE) + nchar(first, type = "w", allowNA = TRUE)
    if (is.na(width)) width <- 14L + nchar(dcall, type = "b") + nchar(first, type = "b")
    if (width > 75L) prefix <- paste0(prefix, "\n  ")
    paste0(prefix, message, "\n")
  }
  cat("quillmorph-syntax-server 1\n")
  flush(stdout())
  repeat {
    count <- as.integer(line())
    where <- frame()
    args <- character(0)
    for (i in seq_len(count - 1L)) args <- c(args, frame())
    output <- ""
    code <- 0L
    at <- match("-e", args)
    if (is.na(at) || at == length(args)) {
      output <- "unsupported arguments\n"
      code <- 1L
    } else {
      trailing <- args[-seq_len(at + 1L)]
      env <- new.env(parent = globalenv())
      env$commandArgs <- function(trailingOnly = FALSE) if (trailingOnly) trailing else c("R", args)
      printed <- character(0)
      into <- textConnection("printed", "w", local = TRUE)
      sink(into)
      result <- tryCatch({
        setwd(where)
        for (e in parse(text = args[at + 1L])) {
          shown <- withVisible(eval(e, env))
          if (shown$visible) print(shown$value)
        }
        NULL
      }, error = function(e) e)
      sink()
      close(into)
      if (length(printed) > 0L) output <- paste0(paste(printed, collapse = "\n"), "\n")
      if (inherits(result, "error")) {
        output <- paste0(output, errorText(result), "Execution halted\n")
        code <- 1L
      }
    }
    cat(code, " ", nchar(output, type = "bytes"), "\n", output, sep = "")
    flush(stdout())
  }
})
)RS";

// The JVM compilers' checker (javac through the compiler API, kotlinc
// through its command-line entry point), run from source by `java`.
constexpr std::string_view kJvmServer = R"JAVA(import java.io.*;
import java.lang.reflect.Method;
import java.nio.charset.StandardCharsets;
import java.nio.file.*;
import java.util.*;

// Answers the checks of one JVM compiler, one after another, in one JVM.
// A request is a count line, then that many frames (a length line and the
// bytes): the directory of the check, then the compiler's arguments. The
// answer is a line "<exit code> <length>" and the compiler's output.
public class QuillmorphSyntaxServer {
  interface Compiler { int run(String dir, String[] args, PrintStream out) throws Exception; }

  static String line(InputStream in) throws IOException {
    ByteArrayOutputStream b = new ByteArrayOutputStream();
    for (int c; (c = in.read()) != '\n';) {
      if (c < 0) return null;
      b.write(c);
    }
    return b.toString(StandardCharsets.UTF_8);
  }

  static String frame(InputStream in) throws IOException {
    String n = line(in);
    if (n == null) return null;
    byte[] data = in.readNBytes(Integer.parseInt(n.trim()));
    return new String(data, StandardCharsets.UTF_8);
  }

  static Compiler javac() {
    javax.tools.JavaCompiler tool = javax.tools.ToolProvider.getSystemJavaCompiler();
    return (dir, args, out) -> tool.run(InputStream.nullInputStream(), out, out, args);
  }

  // The compiler jar and the jars its manifest names beside it, as the
  // kotlinc launcher loads them.
  static Compiler kotlinc(String jar) throws Exception {
    System.setProperty("java.awt.headless", "true");
    Path path = Paths.get(jar);
    List<java.net.URL> urls = new ArrayList<>();
    urls.add(path.toUri().toURL());
    try (java.util.jar.JarFile file = new java.util.jar.JarFile(jar)) {
      String extra = file.getManifest().getMainAttributes().getValue("Class-Path");
      if (extra != null) {
        for (String name : extra.trim().split("\\s+")) urls.add(path.resolveSibling(name).toUri().toURL());
      }
    }
    ClassLoader loader = new java.net.URLClassLoader(urls.toArray(new java.net.URL[0]), null);
    Thread.currentThread().setContextClassLoader(loader);
    Class<?> type = Class.forName("org.jetbrains.kotlin.cli.jvm.K2JVMCompiler", true, loader);
    Method exec = type.getMethod("exec", PrintStream.class, String[].class);
    return (dir, args, out) -> {
      Object code = exec.invoke(type.getDeclaredConstructor().newInstance(), out, args);
      return (Integer) code.getClass().getMethod("getCode").invoke(code);
    };
  }

  public static void main(String[] argv) throws Exception {
    InputStream in = new BufferedInputStream(new FileInputStream(FileDescriptor.in));
    OutputStream out = new BufferedOutputStream(new FileOutputStream(FileDescriptor.out));
    boolean kotlin = argv[0].equals("kotlinc");
    Compiler compiler = kotlin ? kotlinc(argv[1]) : javac();
    Path here = Paths.get("").toAbsolutePath();
    // One compilation before the greeting loads the compiler's classes.
    if (argv.length > 3) {
      ByteArrayOutputStream ignored = new ByteArrayOutputStream();
      compiler.run(argv[2], Arrays.copyOfRange(argv, 3, argv.length), new PrintStream(ignored, true, StandardCharsets.UTF_8));
    }
    out.write("quillmorph-syntax-server 1\n".getBytes(StandardCharsets.UTF_8));
    out.flush();
    for (;;) {
      String count = line(in);
      if (count == null) System.exit(0);
      int n = Integer.parseInt(count.trim());
      String dir = frame(in);
      String[] args = new String[n - 1];
      for (int i = 0; i < args.length; i++) args[i] = frame(in);
      ByteArrayOutputStream text = new ByteArrayOutputStream();
      PrintStream print = new PrintStream(text, true, StandardCharsets.UTF_8);
      int code;
      try {
        code = compiler.run(dir, args, print);
      } catch (Throwable t) {
        t.printStackTrace(print);
        code = 3;
      }
      print.flush();
      String output = text.toString(StandardCharsets.UTF_8);
      // kotlinc starts a diagnostic with the file's path relative to the
      // working directory, which is the check's directory when the tool runs
      // on its own.
      if (kotlin) {
        String prefix = here.relativize(Paths.get(dir)).toString() + File.separator;
        if (output.startsWith(prefix)) output = output.substring(prefix.length());
        output = output.replace("\n" + prefix, "\n");
      }
      byte[] bytes = output.getBytes(StandardCharsets.UTF_8);
      out.write((code + " " + bytes.length + "\n").getBytes(StandardCharsets.UTF_8));
      out.write(bytes);
      out.flush();
    }
  }
}
)JAVA";

// Compiled once before the Kotlin server greets, so that the cost of loading the compiler falls
// under the start limit and not under the first check's own time limit.
constexpr std::string_view kKotlinWarmUp = "fun main() {\n    println(\"hello\")\n}\n";

enum class Kind { None, Python, R, Javac, Kotlinc };

// An unknown name and a language without a kept form both give None, on which RunKeptSyntaxCheck
// returns before it creates an entry.
Kind kindOf(std::string_view target) {
  std::optional<LanguageId> language = LanguageNamed(target);
  if (!language) return Kind::None;
  switch (*language) {
    case LanguageId::Python:
      return Kind::Python;
    case LanguageId::R:
      return Kind::R;
    case LanguageId::Java:
      return Kind::Javac;
    case LanguageId::Kotlin:
      return Kind::Kotlinc;
    default:
      return Kind::None;
  }
}

// The regular-file test is needed because a directory usually passes X_OK as well. stat follows
// symbolic links, so a link to an executable file is accepted.
bool executable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Resolves every symbolic link, so that neighbours of the real file can be found. realpath
// allocates its result with malloc, hence the copy and the free; a path that cannot be resolved
// gives an empty string.
std::string realPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return {};
  std::string out = real;
  std::free(real);
  return out;
}

// The temporary base directory the checks' directories are made in.
std::string temporaryBase() {
  // A TMPDIR that is set but empty counts as unset; otherwise the directories would be made in the
  // file system's root.
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? tmp : "/tmp";
}

// A private directory for a checker's start files, removed when it goes out
// of scope (the checker reads them only while it starts).
class StartFiles {
 public:
  // mkdtemp replaces the X's in place, so it needs the string's own writable buffer. On failure
  // path_ stays empty, which launchFor tests before it writes and the destructor before it
  // removes.
  StartFiles() {
    std::string templ = temporaryBase() + "/quillmorph-syntax-server-XXXXXX";
    if (::mkdtemp(templ.data()) != nullptr) path_ = templ;
  }
  ~StartFiles() {
    if (path_.empty()) return;
    // The overload taking an error code reports a failed removal there instead of throwing out of
    // the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // Each object owns its directory: a copy would remove it while the other still needs it.
  StartFiles(const StartFiles&) = delete;
  StartFiles& operator=(const StartFiles&) = delete;
  const std::string& path() const { return path_; }
  // Creates or truncates the file, readable by this user only, and loops because write may take
  // just part of the text. The result of close counts too, since some file systems report a failed
  // write only there.
  bool write(const std::string& name, std::string_view text) const {
    int fd = ::open((path_ + "/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
      ssize_t n = ::write(fd, text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ::close(fd);
        return false;
      }
      done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
  }

 private:
  std::string path_;
};

struct Launch {
  std::vector<std::string> argv;  // argv[0] is the executable's path
  // The working directory of the child; when empty, the child keeps that of this process.
  std::string dir;
};

// The JVM options of a compiler's command ("-J<option>") and its other
// arguments.
void splitJvmOptions(const std::vector<std::string>& args, std::vector<std::string>& jvm,
                     std::vector<std::string>& rest) {
  // For example {"-J-Xmx512m", "-d", "out"} puts "-Xmx512m" into jvm and "-d", "out" into rest.
  // Both lists are appended to and keep their order.
  for (const std::string& arg : args) {
    if (arg.rfind("-J", 0) == 0) {
      jvm.push_back(arg.substr(2));
    } else {
      rest.push_back(arg);
    }
  }
}

// The `java` a launcher script would run: $JAVA_HOME/bin/java, else the
// one on the search path.
std::string launcherJava() {
  // A JAVA_HOME without an executable bin/java is passed over, and the search path is tried as if
  // it were unset.
  const char* home = std::getenv("JAVA_HOME");
  if (home != nullptr && *home != '\0') {
    std::string java = std::string(home) + "/bin/java";
    if (executable(java)) return java;
  }
  syntaxToolPath found = resolveSyntaxTool("java");
  return found.ok ? found.path : std::string();
}

// How the kept form of the tool starts; empty when it has none here.
// `files` holds what the start reads.
std::optional<Launch> launchFor(Kind kind, const KeptCheckSpec& spec, const StartFiles& files) {
  Launch launch;
  // The process outlives the check that starts it, so it runs in the parent of that check's
  // directory: "/tmp/a1" gives "/tmp". The Java server also relies on this when it strips the
  // relative directory, here "a1/", from the start of kotlinc's diagnostics.
  launch.dir = std::filesystem::path(spec.dir).parent_path().string();
  std::vector<std::string> jvm, rest;
  splitJvmOptions(spec.args, jvm, rest);
  switch (kind) {
    case Kind::None:
      return std::nullopt;
    case Kind::Python:
      // The server text travels as the argument of -c, which leaves standard input free for the
      // requests.
      launch.argv = {spec.tool_path, "-c", std::string(kPythonServer)};
      return launch;
    case Kind::R: {
      // Rscript with the options the check gives before its expression.
      auto e = std::find(spec.args.begin(), spec.args.end(), "-e");
      // Without -e there is no expression to evaluate, and the R server would answer each such
      // check with "unsupported arguments".
      if (e == spec.args.end()) return std::nullopt;
      launch.argv = {spec.tool_path};
      // {"--vanilla", "-e", "x"} starts as --vanilla -e followed by the server text. The
      // expression "x" is not part of the start: it arrives with each check's arguments.
      launch.argv.insert(launch.argv.end(), spec.args.begin(), e);
      launch.argv.push_back("-e");
      launch.argv.push_back(std::string(kRServer));
      return launch;
    }
    case Kind::Javac: {
      // The `java` beside the compiler, of the same installation.
      std::string real = realPath(spec.tool_path);
      // The tool path may be a link in a directory that holds no matching java, so the neighbour
      // is looked for beside the resolved file.
      if (real.empty()) return std::nullopt;
      std::string java = (std::filesystem::path(real).parent_path() / "java").string();
      // The order of the tests matters: with an empty path, write would aim at a file directly
      // under the root directory.
      if (!executable(java) || files.path().empty() || !files.write("QuillmorphSyntaxServer.java", kJvmServer)) {
        return std::nullopt;
      }
      launch.argv = {java};
      // JVM options have to stand before the source file, because java hands everything after it
      // to the program.
      launch.argv.insert(launch.argv.end(), jvm.begin(), jvm.end());
      launch.argv.push_back(files.path() + "/QuillmorphSyntaxServer.java");
      // The server's only argument, so it skips the compilation before the greeting, which needs
      // more than three.
      launch.argv.push_back("javac");
      return launch;
    }
    case Kind::Kotlinc: {
      // kotlinc is a script in <home>/bin that runs the compiler jar of
      // <home>/lib with the launcher's default heap and no verification.
      std::string real = realPath(spec.tool_path);
      if (real.empty()) return std::nullopt;
      // The first parent_path drops the script's name and the second drops bin:
      // "/opt/kotlinc/bin/kotlinc" gives "/opt/kotlinc".
      std::filesystem::path home = std::filesystem::path(real).parent_path().parent_path();
      std::string jar = (home / "lib" / "kotlin-compiler.jar").string();
      std::string java = launcherJava();
      if (java.empty() || ::access(jar.c_str(), R_OK) != 0 || files.path().empty() ||
          !files.write("QuillmorphSyntaxServer.java", kJvmServer) || !files.write("hello.kt", kKotlinWarmUp)) {
        return std::nullopt;
      }
      launch.argv = {java};
      const char* opts = std::getenv("JAVA_OPTS");
      std::string java_opts = (opts != nullptr && *opts != '\0') ? opts : "-Xmx256M -Xms32M";
      // Splits at single spaces and drops the empty pieces. "-Xmx1g  -ea" with two spaces gives
      // "-Xmx1g" for 0 to 6, nothing at 7, then "-ea" from 8 to the end. Quotes have no special
      // meaning here.
      for (size_t at = 0; at < java_opts.size();) {
        size_t end = java_opts.find(' ', at);
        if (end == std::string::npos) end = java_opts.size();
        if (end > at) launch.argv.push_back(java_opts.substr(at, end - at));
        at = end + 1;
      }
      // These follow the JAVA_OPTS values so that the command's own options prevail: of a repeated
      // option such as -Xmx the JVM uses the last.
      launch.argv.insert(launch.argv.end(), jvm.begin(), jvm.end());
      launch.argv.push_back("-XX:+UnlockDiagnosticVMOptions");
      launch.argv.push_back("-XX:-BytecodeVerificationRemote");
      launch.argv.push_back(files.path() + "/QuillmorphSyntaxServer.java");
      launch.argv.push_back("kotlinc");
      launch.argv.push_back(jar);
      // One compilation before the greeting loads the compiler.
      launch.argv.push_back(files.path());
      // The server reads its third argument as the directory and the rest as compiler arguments.
      // The jar is written among the start files, so it is removed together with them.
      launch.argv.push_back(files.path() + "/hello.kt");
      launch.argv.push_back("-d");
      launch.argv.push_back(files.path() + "/hello.jar");
      return launch;
    }
  }
  return std::nullopt;
}

// The arguments the kept form receives for one check.
std::vector<std::string> checkArguments(Kind kind, const std::vector<std::string>& args) {
  // JVM options can only take effect when a JVM starts, so the compilers receive the other
  // arguments alone. The options of the check that started the process stay in force for the later
  // ones.
  if (kind == Kind::Python || kind == Kind::R) return args;
  std::vector<std::string> jvm, rest;
  splitJvmOptions(args, jvm, rest);
  return rest;
}

// Owns one child process and the socket to it. The order is start, then any number of checks, then
// stop; after a check that did not end in Done the caller must stop it before the next one. It has
// no lock of its own: callers hold the mutex of its Entry.
class Checker {
 public:
  // Lets the child leave by itself first, so destruction can take about two seconds if it does
  // not.
  ~Checker() { stop(false); }

  bool running() const { return pid_ > 0; }
  int pid() const { return pid_; }

  // Starts the checker and waits for its greeting.
  bool start(const Launch& launch, std::chrono::milliseconds limit) {
    // One connected pair serves both directions: the child gets sv[1] as standard input and
    // output, this process keeps sv[0].
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
    // Tells whether execv worked. A successful exec closes the child's write end, so the parent
    // reads end of file; a failed one sends its errno through the pipe first.
    int errp[2];
    if (::pipe2(errp, O_CLOEXEC) != 0) {
      ::close(sv[0]);
      ::close(sv[1]);
      return false;
    }
    // execv wants writable char pointers, so they point into this copy, which must not change
    // afterwards. It is all built before the fork because the child of a threaded process must not
    // allocate memory.
    std::vector<std::string> store = launch.argv;
    std::vector<char*> argv;
    for (std::string& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    const char* dir = launch.dir.empty() ? nullptr : launch.dir.c_str();
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0) {
      for (int fd : {sv[0], sv[1], errp[0], errp[1]}) ::close(fd);
      return false;
    }
    if (child == 0) {
      // Only async-signal-safe calls from here on.
      ::setpgid(0, 0);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The death signal covers only a parent that dies after prctl was called. If the parent was
      // gone before that, the child already has another parent and leaves here.
      if (::getppid() != parent) ::_exit(127);
      int null_fd = ::open("/dev/null", O_WRONLY);
      // Copies made by dup2 do not inherit close-on-exec, so 0, 1 and 2 survive the exec while the
      // originals close. Standard error is discarded: the servers have to put diagnostics into the
      // answer itself.
      if (null_fd < 0 || ::dup2(sv[1], 0) < 0 || ::dup2(sv[1], 1) < 0 || ::dup2(null_fd, 2) < 0) ::_exit(127);
      if (dir != nullptr && ::chdir(dir) != 0) ::_exit(127);
      ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
      ::signal(SIGPIPE, SIG_DFL);
      ::execv(argv[0], argv.data());
      // Reached only when execv failed.
      int e = errno;
      ssize_t ignored = ::write(errp[1], &e, sizeof e);
      (void)ignored;
      ::_exit(127);
    }
    ::setpgid(child, child);
    ::close(sv[1]);
    ::close(errp[1]);
    // Blocks until the child has executed the tool or failed. The parent's own write end must be
    // closed by now, or end of file would never arrive.
    int exec_errno = 0;
    ssize_t n;
    do {
      n = ::read(errp[0], &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    ::close(errp[0]);
    // Set before the result is judged, because stop needs both to kill and reap a child that
    // failed to start.
    pid_ = child;
    fd_ = sv[0];
    // Bytes left from an earlier process would otherwise be read as this one's greeting.
    buffer_.clear();
    if (n == static_cast<ssize_t>(sizeof exec_errno)) {
      stop(true);
      return false;
    }
    std::string greeting;
    // readLine drops the newline, so it is put back for the comparison. A tool that prints
    // anything before the greeting is refused.
    if (readLine(Clock::now() + limit, greeting) != Read::Done || greeting + "\n" != kGreeting) {
      stop(true);
      return false;
    }
    return true;
  }

  // Closed also stands for an answer that breaks the format, not just for a lost connection. After
  // TimedOut or Closed the position in the stream is unknown.
  enum class Read { Done, TimedOut, Closed };

  // Sends one check and reads its answer within the limit.
  Read check(const std::string& dir, const std::vector<std::string>& args, std::chrono::milliseconds limit,
             int& code, std::string& output) {
    const Clock::time_point deadline = Clock::now() + limit;
    // The directory is sent as the first frame, hence the one added to the count. With "/tmp/a"
    // and {"-m", "py_compile"} the request is "3\n6\n/tmp/a2\n-m10\npy_compile".
    std::string request = std::to_string(args.size() + 1) + "\n";
    // The length counts bytes and nothing is escaped, so a path or argument may itself contain
    // newlines.
    auto frame = [&](const std::string& text) {
      request += std::to_string(text.size());
      request += '\n';
      request += text;
    };
    frame(dir);
    for (const std::string& arg : args) frame(arg);
    if (!sendAll(request)) return Read::Closed;
    std::string header;
    if (Read r = readLine(deadline, header); r != Read::Done) return r;
    char* end = nullptr;
    long status = std::strtol(header.c_str(), &end, 10);
    // For "1 240" strtol stops at the space with status 1, and the size 240 is read after it. A
    // header without leading digits or without the space is no answer.
    if (end == header.c_str() || *end != ' ') return Read::Closed;
    unsigned long long size = std::strtoull(end + 1, nullptr, 10);
    // Bounds what readBytes would collect at 1 GiB. It also catches a negative size, which
    // strtoull turns into a huge number.
    if (size > (1ULL << 30)) return Read::Closed;
    if (Read r = readBytes(deadline, static_cast<size_t>(size), output); r != Read::Done) return r;
    // Assigned only once the full output has arrived; on the other results the caller's code and
    // output keep their values.
    code = static_cast<int>(status);
    return Read::Done;
  }

  // Ends the checker: its input closed (it leaves by itself), killed when
  // `now` or when it has not left within a moment. Returns the signal that
  // ended it, if any.
  int stop(bool now) {
    // Makes a second call harmless. It also matters for the kill below: with a pid of 0 the signal
    // would go to this process's own group.
    if (pid_ <= 0) return 0;
    // The child sees end of file on its standard input, on which all three servers exit with
    // status 0.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    int status = 0;
    if (!now) {
      const Clock::time_point deadline = Clock::now() + std::chrono::seconds(2);
      for (;;) {
        pid_t w = ::waitpid(pid_, &status, WNOHANG);
        // The child is reaped. Its group is still signalled, since processes it started may have
        // outlived it.
        if (w == pid_) {
          ::kill(-pid_, SIGKILL);
          pid_ = 0;
          return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        // Any other failure means that waiting cannot succeed, so the code goes on to the kill.
        if (w < 0 && errno != EINTR) break;
        if (Clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    ::kill(-pid_, SIGKILL);
    // SIGKILL cannot be caught or ignored. This wait collects the child so that no zombie remains.
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = 0;
    return WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }

 private:
  bool sendAll(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      // Without MSG_NOSIGNAL, writing to a child that has died would raise SIGPIPE, which by
      // default ends this whole process. Here it comes back as an error.
      ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  }

  // Reads more into the buffer; false at the deadline or the end.
  Read fill(Clock::time_point deadline) {
    for (;;) {
      // Worked out anew on each round, so interrupted calls do not stretch the limit. Less than a
      // whole millisecond left rounds down to 0 and counts as timed out.
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return Read::TimedOut;
      pollfd p{fd_, POLLIN, 0};
      int r = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, INT_MAX)));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return Read::Closed;
      if (r == 0) continue;
      char chunk[65536];
      ssize_t got = ::read(fd_, chunk, sizeof chunk);
      if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      if (got <= 0) return Read::Closed;
      // One read can bring the header along with part or all of the output; whatever the current
      // caller does not take stays in the buffer for the next.
      buffer_.append(chunk, static_cast<size_t>(got));
      return Read::Done;
    }
  }

  Read readLine(Clock::time_point deadline, std::string& line) {
    for (;;) {
      size_t at = buffer_.find('\n');
      if (at != std::string::npos) {
        line = buffer_.substr(0, at);
        buffer_.erase(0, at + 1);
        return Read::Done;
      }
      // Greeting and header are short lines, so this much text without a newline means the child
      // is not following the protocol.
      if (buffer_.size() > 4096) return Read::Closed;
      if (Read r = fill(deadline); r != Read::Done) return r;
    }
  }

  // With "0 5\nhello" buffered, readLine takes "0 5" and this takes the five bytes after it
  // without another read. A size of 0 returns at once with an empty output.
  Read readBytes(Clock::time_point deadline, size_t size, std::string& out) {
    while (buffer_.size() < size) {
      if (Read r = fill(deadline); r != Read::Done) return r;
    }
    out = buffer_.substr(0, size);
    buffer_.erase(0, size);
    return Read::Done;
  }

  pid_t pid_ = 0;
  int fd_ = -1;
  std::string buffer_;
};

// The mutex is held through start and check, so checks with the same target and tool take turns
// while those of other entries run side by side.
struct Entry {
  std::mutex mu;
  Checker checker;
  // Stays set for the life of the entry, so a failed start is not paid for again on each check.
  // StopKeptSyntaxCheckers drops the entries, and with them this mark.
  bool unusable = false;  // could not start: the tool runs on its own
};

// Guards the map, not the checkers in it. KeptSyntaxCheckerPid takes an entry's mutex while
// holding this one, so code that holds an entry's mutex must not take this one.
std::mutex g_entries_mu;
std::map<std::string, std::shared_ptr<Entry>>& entries() {
  // Never deleted, so the map still exists when the exit handler uses it, whatever the order in
  // which static objects are destroyed.
  static auto* all = new std::map<std::string, std::shared_ptr<Entry>>();
  return *all;
}

void stopAllAtExit() { StopKeptSyntaxCheckers(); }

std::shared_ptr<Entry> entryFor(std::string_view target, const std::string& tool) {
  static std::once_flag registered;
  std::call_once(registered, [] { std::atexit(stopAllAtExit); });
  std::lock_guard<std::mutex> lock(g_entries_mu);
  // The zero byte keeps the two parts apart, so "ab" with "c" differs from "a" with "bc", and lets
  // KeptSyntaxCheckerPid cut the target off again.
  std::string key = std::string(target) + '\0' + tool;
  // The caller shares ownership, so an entry in use stays alive when StopKeptSyntaxCheckers
  // empties the map.
  std::shared_ptr<Entry>& entry = entries()[key];
  if (!entry) entry = std::make_shared<Entry>();
  return entry;
}

}  // namespace keptcheck

// Far longer than one check may take, since a start can include compiling the Java server from
// source and the first Kotlin compilation.
std::chrono::milliseconds KeptSyntaxCheckerStartTimeout() { return std::chrono::seconds(90); }

// An empty result means that the kept process gave no answer and the caller has to run the tool
// itself. A timeout is a result of its own, with timed_out set, and is not handed on that way.
std::optional<ProcessOutcome> RunKeptSyntaxCheck(const KeptCheckSpec& spec) {
  using namespace keptcheck;
  const Kind kind = kindOf(spec.target);
  if (kind == Kind::None) return std::nullopt;
  std::shared_ptr<Entry> entry = entryFor(spec.target, spec.tool_path);
  std::lock_guard<std::mutex> lock(entry->mu);
  if (entry->unusable) return std::nullopt;
  if (!entry->checker.running()) {
    // Lives until the end of this block. start returns only after the greeting, and by then the
    // child has read its files.
    StartFiles files;
    std::optional<Launch> launch = launchFor(kind, spec, files);
    if (!launch || !entry->checker.start(*launch, KeptSyntaxCheckerStartTimeout())) {
      entry->unusable = true;
      return std::nullopt;
    }
  }
  ProcessOutcome outcome;
  outcome.started = true;
  int code = -1;
  switch (entry->checker.check(spec.dir, checkArguments(kind, spec.args), spec.timeout, code, outcome.output)) {
    case Checker::Read::Done:
      outcome.exited = true;
      outcome.exit_code = code;
      return outcome;
    // Left running, the process would deliver this answer late, and the next check would take it
    // for its own. The entry stays usable, so the next check starts a new process.
    case Checker::Read::TimedOut:
      // A check past the limit stops the checker, as it stops the tool.
      entry->checker.stop(true);
      outcome.timed_out = true;
      outcome.output.clear();
      return outcome;
    case Checker::Read::Closed:
      break;
  }
  // The checker died: the tool checks this text on its own, and the next
  // check starts the checker again.
  entry->checker.stop(true);
  return std::nullopt;
}

// Gives 0 when no checker of the target is running. It waits for a check under way on a matching
// entry, and lookups by other threads wait with it.
int KeptSyntaxCheckerPid(std::string_view target) {
  using namespace keptcheck;
  std::lock_guard<std::mutex> lock(g_entries_mu);
  for (auto& [key, entry] : entries()) {
    if (key.substr(0, key.find('\0')) != target) continue;
    std::lock_guard<std::mutex> held(entry->mu);
    if (entry->checker.running()) return entry->checker.pid();
  }
  return 0;
}

// The map is emptied under the lock but the checkers are stopped after its release, because each
// may take about two seconds to leave. A running check is waited for through its entry's mutex; a
// later one makes a new entry and starts again.
void StopKeptSyntaxCheckers() {
  using namespace keptcheck;
  std::map<std::string, std::shared_ptr<Entry>> all;
  {
    std::lock_guard<std::mutex> lock(g_entries_mu);
    all.swap(entries());
  }
  for (auto& [key, entry] : all) {
    std::lock_guard<std::mutex> held(entry->mu);
    entry->checker.stop(false);
  }
}

}  // namespace qm
