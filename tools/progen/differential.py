"""Differential runs: each generated program is run with its own toolchain,
translated by crossprobe into every target asked for, and each translation is
built, run and its output compared with the source's, line by line and byte
for byte (only R's print conventions, the `[1] ` index prefix and the quotes
around a printed text, are taken off R's output on either side).

Each pair (program, target) ends in one class:
  pass, refusal, compile error, run-time error, number text, WRONG OUTPUT
where "number text" is output that holds the same values as the source's but
writes some number in another form (27.0 for 27, 0.333333 for
0.3333333333333333, 1e+06 for 1000000); WRONG OUTPUT is any other difference.
A program whose source does not run is counted apart as a generator fault.
A failing pair is shrunk by deleting statements while the same class of fault
(with the same first compiler or run-time message) remains.
"""

import json
import os
import queue
import re
import shutil
import subprocess
import tempfile
import threading
import time
import zlib
from concurrent.futures import ThreadPoolExecutor

import generator

PASS, REFUSAL, COMPILE, RUNTIME, NUMTEXT, WRONG, SOURCE = (
    "pass", "refusal", "compile error", "run-time error", "number text", "WRONG OUTPUT", "source fault")
CLASSES = (PASS, REFUSAL, COMPILE, RUNTIME, NUMTEXT, WRONG)

# The file a text is written to, the tool that must be installed, the build
# command (None: nothing to build) and the run command, all run in the
# program's own directory. The go cache is shared through the environment.
# Rscript attaches R's default packages but methods, whose start costs more
# than most programs' run; no generated program or translation uses an S4
# class, and the others attach in R's own order.
TOOLCHAINS = {
    "r": ("program.R", "Rscript", None,
          "Rscript --default-packages=datasets,utils,grDevices,graphics,stats program.R"),
    "python": ("program.py", "python3", None, "python3 program.py"),
    "c": ("program.c", "gcc", "gcc -std=gnu11 -w program.c -o prog -lm", "./prog"),
    "cpp": ("program.cpp", "g++", "g++ -std=c++17 -w program.cpp -o prog", "./prog"),
    "go": ("program.go", "go", "GO111MODULE=off go build -o prog program.go", "./prog"),
    "rust": ("program.rs", "rustc", "rustc -A warnings program.rs -o prog", "./prog"),
    "java": ("Main.java", "javac", "javac -nowarn Main.java", "java -Xshare:auto -XX:TieredStopAtLevel=1 -cp . Main"),
    "kotlin": ("program.kt", "kotlinc", "kotlinc -nowarn program.kt -include-runtime -d prog.jar",
               "java -jar prog.jar"),
    "nim": ("program.nim", "nim",
            'nim c --hints:off --warnings:off --nimcache:"$PWD/.nimcache" -o:prog program.nim', "./prog"),
    "csharp": ("program.cs", "mcs", "mcs -r:System.Numerics -nowarn:219,162,168 -out:prog.exe program.cs",
               "mono prog.exe"),
    "julia": ("program.jl", "julia", None, "julia program.jl"),
    "zig": ("program.zig", "zig", None, "zig run program.zig"),
    "swift": ("program.swift", "swiftc", "swiftc program.swift -o prog", "./prog"),
}
TARGETS = ("r", "go", "python", "rust", "c", "cpp", "nim", "csharp", "java", "kotlin", "julia", "zig", "swift")

BUILD_SECONDS = 300
RUN_SECONDS = 20


def installed_targets():
    return [t for t in TARGETS if shutil.which(TOOLCHAINS[t][1])]


def program_seed(seed, language, index):
    return zlib.crc32(("%d:%s:%d" % (seed, language, index)).encode())


# ------------------------------------------------------------------ running


class Run:
    """What building and running one text gave."""

    def __init__(self, built, build_log, status, out, err):
        self.built, self.build_log, self.status, self.out, self.err = built, build_log, status, out, err


# At most this many compiler or program processes at once, whatever number of
# threads waits for them (set by the Runner from its jobs).
_SLOTS = threading.Semaphore(3)
_JOBS = [3]


def set_jobs(jobs):
    global _SLOTS
    _SLOTS = threading.Semaphore(max(1, jobs))
    _NIM_SLOT_LIMIT[0] = max(1, jobs)
    _JOBS[0] = max(1, jobs)


class _MeteredPopen(subprocess.Popen):
    """A Popen that keeps the processor time of the process and of the
    processes it waited for (os.wait4's resource usage) when it is reaped."""

    rusage = None

    def _try_wait(self, wait_flags):
        try:
            pid, sts, rusage = os.wait4(self.pid, wait_flags)
        except ChildProcessError:
            return self.pid, 0
        if pid == self.pid:
            self.rusage = rusage
        return pid, sts


# Processor seconds spent by the processes started, per (side, language,
# step): side "source" or "target", step "build", "run", "batch run" or
# "translate".
CPU = {}
_CPU_LOCK = threading.Lock()


def _charge(key, rusage):
    if rusage is None:
        return
    with _CPU_LOCK:
        CPU[key] = CPU.get(key, 0.0) + rusage.ru_utime + rusage.ru_stime


def _key(cwd, language, step):
    return ("target" if os.sep + "targets" + os.sep in cwd + os.sep else "source", language, step)


def _metered(args, key, timeout=None, data=None, **kw):
    """(status, stdout bytes, stderr bytes) of `args`, its processor time
    charged to `key`; raises TimeoutExpired (with the output so far)."""
    with _MeteredPopen(args, stdin=subprocess.PIPE if data is not None else subprocess.DEVNULL,
                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, **kw) as p:
        try:
            out, err = p.communicate(data, timeout=timeout)
        except subprocess.TimeoutExpired:
            p.kill()
            out, _ = p.communicate()
            _charge(key, p.rusage)
            raise subprocess.TimeoutExpired(args, timeout, output=out)
        _charge(key, p.rusage)
        return p.returncode, out, err


def _shell(cmd, cwd, env, seconds, key=("source", "?", "run")):
    with _SLOTS:
        try:
            status, out, err = _metered(["sh", "-c", cmd], key, seconds, cwd=cwd, env=env)
            return status, out.decode("utf-8", "replace"), err.decode("utf-8", "replace")
        except subprocess.TimeoutExpired as e:
            return 124, (e.stdout or b"").decode("utf-8", "replace"), "timed out after %ds" % seconds


def _environment(cache):
    env = dict(os.environ)
    env.update(GOCACHE=os.path.join(cache, "gocache"), GOPATH=os.path.join(cache, "gopath"), GOFLAGS="")
    return env


def build_and_run(directory, language, text, cache):
    """Builds and runs one text alone in `directory`."""
    os.makedirs(directory, exist_ok=True)
    file, _, build, run = TOOLCHAINS[language]
    with open(os.path.join(directory, file), "w") as f:
        f.write(text)
    env = _environment(cache)
    if build:
        status, out, err = _shell(build, directory, env, BUILD_SECONDS, _key(directory, language, "build"))
        if status != 0:
            return Run(False, (out + err).strip(), None, "", "")
    status, out, err = _shell(run, directory, env, RUN_SECONDS, _key(directory, language, "run"))
    return Run(True, "", status, out, err)


# ------------------------------------------------------------------ sets of programs
#
# A compiler start costs more than most programs' whole build (javac, kotlinc
# and mcs most of all), so the texts of one language are built together: one
# compiler run for the set, then each program run from it by its name. Each
# program gets a package of its own (its directory's name, q_<dir>), so two
# programs may declare the same names. A set that does not build is built
# again without the programs the compiler's messages name (by file and
# line); those, and every program when no message names one, are built
# alone, so that a program's class and message are those it has alone.


def _with_main_returning(text):
    """`text` with `return 0;` before the closing brace of its `int main(`:
    the end of `main` returns 0 only in the function the language calls
    main, and in a set the program's main is a function like any other (the
    first line "}" after main's head closes it, or main's head line itself
    when it ends in "}")."""
    head = 0 if text.startswith("int main(") else text.find("\nint main(")
    if head < 0:
        return text
    if head:
        head += 1
    line_end = text.find("\n", head)
    if line_end < 0:
        line_end = len(text)
    if text[line_end - 1] == "}":
        close = line_end - 1
    else:
        m = re.compile(r"\n\}(?=\n|$)").search(text, line_end)
        if not m:
            return text
        close = m.start() + 1
    return text[:close] + "return 0; " + text[close:]


def _c_text(text, package):
    # main renamed by the preprocessor; #line keeps the program's own lines
    return "#define main %s_main\n#line 1\n%s" % (package, _with_main_returning(text))


def _c_runner(root, dirs):
    decls = "".join("int q_%s_main();\n" % d for d in dirs)
    calls = "".join('  if (strcmp(argv[1], "q_%s") == 0) return q_%s_main();\n' % (d, d) for d in dirs)
    return ("#include <string.h>\n%sint main(int argc, char** argv) {\n  if (argc < 2) return 3;\n%s"
            "  return 3;\n}\n" % (decls, calls))


def _cpp_text(text, package):
    return "namespace %s {\n%s\n}\n" % (package, _with_main_returning(text))


def _cpp_runner(root, dirs):
    """One translation unit: every header any program includes outside an #if
    block first, at file scope (a program's own #include inside its namespace
    then adds nothing), each program in its namespace, and an entry point
    that runs the main of the namespace its argument names."""
    headers, seen = [], set()
    preludes = os.path.exists(os.path.join(root, "preludes.cpp"))
    for path in (["preludes.cpp"] if preludes else []) + [os.path.join(d, "program.cpp") for d in dirs]:
        depth = 0
        with open(os.path.join(root, path)) as f:
            for line in f.read().split("\n"):
                if line.startswith("#if"):
                    depth += 1
                elif line.startswith("#endif"):
                    depth -= 1
                elif depth == 0 and line.startswith("#include") and line not in seen:
                    seen.add(line)
                    headers.append(line)
    programs = ('#include "preludes.cpp"\n' if preludes else "") + "".join(
        '#include "%s/program.cpp"\n' % d for d in dirs)
    calls = "".join('  if (std::strcmp(argv[1], "q_%s") == 0) return q_%s::main();\n' % (d, d) for d in dirs)
    return ("\n".join(headers) + "\n#include <cstring>\n" + programs +
            "int main(int argc, char** argv) {\n  if (argc < 2) return 3;\n" + calls + "  return 3;\n}\n")


def _rust_text(text, package):
    # a module's main is private to it: the module gets a public entry
    return text + "\npub fn qm_set_main() { main() }\n"


def _rust_runner(root, dirs):
    mods = "".join('#[path = "%s/program.rs"]\nmod q_%s;\n' % (d, d) for d in dirs)
    calls = "".join('        "q_%s" => q_%s::qm_set_main(),\n' % (d, d) for d in dirs)
    return ("#![allow(warnings)]\n" + mods + "\nfn main() {\n    let program = std::env::args().nth(1).unwrap_or_default();\n"
            "    match program.as_str() {\n" + calls + "        _ => std::process::exit(3),\n    }\n}\n")


# A Go program becomes a package of the set's module, named after its
# directory; its main stays a function like any other (only package main
# gives main its meaning) and an exported entry calls it. The package clause
# keeps its line, so messages give the program's own lines.
_GO_PACKAGE = re.compile(r"^package main\b", re.M)


def _go_text(text, package):
    m = _GO_PACKAGE.search(text)
    if not m:
        return text
    return text[:m.start()] + "package " + package + text[m.end():] + "\nfunc QmSetMain() { main() }\n"


def _go_runner(root, dirs):
    imports = "".join('\tq_%s "qmprograms/%s/q_%s"\n' % (d, d, d) for d in dirs)
    calls = "".join('\tcase "q_%s":\n\t\tq_%s.QmSetMain()\n' % (d, d) for d in dirs)
    return ('package main\n\nimport (\n\t"os"\n' + imports + ')\n\nfunc main() {\n'
            '\tif len(os.Args) < 2 {\n\t\tos.Exit(3)\n\t}\n\tswitch os.Args[1] {\n' + calls +
            '\tdefault:\n\t\tos.Exit(3)\n\t}\n}\n')


# The C# programs share one assembly, each in a namespace of its own; this
# entry point runs the Main of the namespace its argument names as the
# program's own entry would: no arguments, an int result as the exit status,
# an exception it lets escape thrown on as it was (mono reports it and exits
# with status 1). With --batch it runs the Main of each namespace named, one
# after another, each in a thread of its own with Console's writers set to
# the program's files (see batch_runs).
_CSHARP_BATCH_ENTRY = r"""
static class QmBatchRunner {
  internal static void Batch(string[] args) {
    var report = Console.Out;
    var realErr = Console.Error;
    int millis = int.Parse(args[1]) * 1000;
    var utf8 = new System.Text.UTF8Encoding(false);
    for (int i = 2; i < args.Length; i++) {
      string ns = args[i];
      string dir = ns.Substring(2);
      report.WriteLine("start " + dir);
      report.Flush();
      bool ok = false;
      using (var out_ = new System.IO.StreamWriter(System.IO.Path.Combine(dir, "batch.out"), false, utf8))
      using (var err = new System.IO.StreamWriter(System.IO.Path.Combine(dir, "batch.err"), false, utf8)) {
        Console.SetOut(out_);
        Console.SetError(err);
        var thread = new System.Threading.Thread(() => {
          try {
            ok = QmSetRunner.Run(ns) == 0;
          } catch (Exception) {
            ok = false;
          }
        });
        thread.Start();
        if (!thread.Join(millis)) {
          report.WriteLine("fail " + dir);
          report.Flush();
          Environment.Exit(124);
        }
        Console.Out.Flush();
        Console.Error.Flush();
        Console.SetOut(report);
        Console.SetError(realErr);
      }
      report.WriteLine((ok ? "ok " : "fail ") + dir);
      report.Flush();
    }
  }
}
"""

_CSHARP_RUNNER = r"""using System;
using System.Reflection;
using System.Runtime.ExceptionServices;

static class QmSetRunner {
  static int Main(string[] args) {
    if (args.Length > 0 && args[0] == "--batch") {
      QmBatchRunner.Batch(args);
      return 0;
    }
    return Run(args[0]);
  }

  internal static int Run(string ns) {
    const BindingFlags kStatic =
        BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.DeclaredOnly;
    foreach (Type type in typeof(QmSetRunner).Assembly.GetTypes()) {
      if (type.Namespace != ns) continue;
      foreach (MethodInfo main in type.GetMethods(kStatic)) {
        if (main.Name != "Main") continue;
        object[] arguments = main.GetParameters().Length == 0 ? null : new object[] {new string[0]};
        try {
          object status = main.Invoke(null, arguments);
          return status is int ? (int)status : 0;
        } catch (TargetInvocationException e) {
          ExceptionDispatchInfo.Capture(e.InnerException).Throw();
        }
      }
    }
    Console.Error.WriteLine("no Main in namespace " + ns);
    return 3;
  }
}
""" + _CSHARP_BATCH_ENTRY

# A Nim program's top level is its module's initialisation, which runs for
# every module of a program at its start; in a set each program's top level
# becomes the body of an exported procedure of its module (its imports stay
# at the module's top), so that only the program asked for runs. Its
# procedures become nested ones, which read the top level's variables as
# they read globals. A text the wrapping could change is built alone: a
# multi-line string (its lines would be indented), `isMainModule` (false in
# the wrapper's module), and what only a module's top level may hold
# (methods, macros, converters, exported names, pragma statements).
_NIM_TOP_ONLY = re.compile(r'"""|\bisMainModule\b|^(method|macro|converter|export)\b|^\{\.|^[^#\n]*\b\w+\*\s*[(:=\[]',
                           re.M)
_NIM_IMPORT = re.compile(r"^(import|from|include)\b")


def _nim_text(text, package):
    if _NIM_TOP_ONLY.search(text):
        return None
    imports, body = [], []
    for line in text.split("\n"):
        if _NIM_IMPORT.match(line):
            imports.append(line)
            body.append("")  # keeps the program's own line numbers
        else:
            body.append("  " + line if line.strip() else "")
    if not any(line.strip() for line in body):
        body.append("  discard")
    return "\n".join(imports) + "\nproc qmSetMain*() =\n" + "\n".join(body) + "\n"


def _nim_runner(root, dirs):
    imports = "".join("import %s/q_%s\n" % (d, d) for d in dirs)
    calls = "".join('  of "q_%s": q_%s.qmSetMain()\n' % (d, d) for d in dirs)
    return ("import std/os\n" + imports + "\nproc qmRunOne() =\n  if paramCount() < 1: quit(3)\n"
            "  case paramStr(1)\n" + calls + "  else: quit(3)\n\nqmRunOne()\n")


_QUICK_JVM = "-XX:TieredStopAtLevel=1 -XX:CICompilerCount=1 -XX:+UseSerialGC -XX:-UsePerfData -Xshare:auto"

# Per batched language: the file each program's set text is written to
# (beside its own text), that text made from the program's text and package,
# the entry point's file and text (made from the set's root and directories)
# or None, the build command run in the set's root ("{files}": every set
# text; "{dirs}": every directory as ./<dir>; "{objects}": C's objects) and
# the run command, run in the program's directory ("{package}", "{dir}";
# "{package}" in the file's name too).
SETS = {
    # objects named after their files (q_<dir>.c), every symbol but main made
    # local to its program
    "c": ("{package}.c", _c_text, ("runner.c", _c_runner),
          "gcc -std=gnu11 -w -pipe -c {files} && for d in {names}; do "
          "objcopy --keep-global-symbol=q_${d}_main q_$d.o || exit 1; done && "
          "gcc -std=gnu11 -w -pipe runner.c {objects} -o programs -lm",
          "../programs {package}"),
    "cpp": ("program.cpp", _cpp_text, ("programs.cpp", _cpp_runner),
            "g++ -std=c++17 -w -pipe programs.cpp -o programs", "../programs {package}"),
    "go": ("{package}/program.go", _go_text, ("runner/main.go", _go_runner),
           "[ -f go.mod ] || go mod init qmprograms >/dev/null 2>&1; go build -p 2 -o programs ./runner",
           "../programs {package}"),
    "rust": ("program.rs", _rust_text, ("programs.rs", _rust_runner),
             "rustc -A warnings programs.rs -o programs", "../programs {package}"),
    "java": ("Main.java", lambda text, package: "package %s;\n%s" % (package, text), None,
             "javac -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -nowarn -d classes {files}",
             "java %s -cp ../classes {package}.Main" % _QUICK_JVM),
    "kotlin": ("program.kt", lambda text, package: "package %s\n%s" % (package, text), None,
               "kotlinc -J-Xmx1536M -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -nowarn {classpath} {files} "
               "-include-runtime -d programs.jar",
               "java %s -cp ../programs.jar{classpath} {package}.ProgramKt" % _QUICK_JVM),
    "nim": ("{package}.nim", _nim_text, ("programs.nim", _nim_runner),
            'nim c --hints:off --warnings:off --parallelBuild:1 --errorMax:200 --nimcache:"$PWD/.nimcache" -o:programs programs.nim',
            "../programs {package}"),
    "csharp": ("program.cs", lambda text, package: "namespace %s {\n%s\n}\n" % (package, text),
               ("runner.cs", lambda root, dirs: _CSHARP_RUNNER),
               "mcs -r:System.Numerics -nowarn:219,162,168 -main:QmSetRunner -out:programs.exe runner.cs {files}",
               "mono ../programs.exe {package}"),
}


def blamed(log, file):
    """Whether a line of the compiler's `log` reports a fault in `file` (a
    path relative to the set's root): the line begins with it and a position
    after ':' (gcc, g++, javac, kotlinc, go) or '(' (mcs), and is no warning;
    or it is rustc's " --> <file>:<position>" under a message that is no
    warning."""
    warning = False
    for line in log.split("\n"):
        if line.startswith("warning"):
            warning = True
        elif line.startswith("error"):
            warning = False
        at = line.find(file)
        while at >= 0:
            end = at + len(file)
            if end < len(line) and line[end] in ":(":
                stripped = line.lstrip(" ")
                if stripped.startswith("--> ") and at == len(line) - len(stripped) + 4:
                    if not warning:
                        return True
                elif at == 0 or line[at - 1] in "/ ":
                    message = line.find(": ", end)
                    if message < 0 or not line.startswith("warning", message + 2):
                        return True
            at = line.find(file, at + 1)
    return False


# ------------------------------------------------------------------ shared runtime preludes
#
# A runtime-form text carries the target's whole runtime prelude (hundreds of
# lines) ahead of the program, and a set holds many such texts with the same
# prelude. A Kotlin or C++ text whose prelude is one of the target's
# (data/preludes, its settings at any value; C++'s placeholder globals after
# it) is built in the set as the program alone importing the prelude: from a
# package of its own compiled once per round into a jar (its file-private
# declarations made public: the program read them in its own file), or from
# a namespace of the set's translation unit. A program is left in
# its own form when it declares a name the prelude declares (its declaration
# would hide the imported one where the two met in one file) or assigns one
# of the prelude's settings (the programs run in one process share them).

_PRELUDE_FILES = {"kotlin": "kotlin.kt", "cpp": "cpp.cpp"}
_PRELUDE_DIR = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))),
                            "data", "preludes")
_KOTLIN_DECL = re.compile(
    r"^(?:(?:private|public|internal|inline|operator|infix|data|sealed|abstract|open|enum|tailrec|const)\s+)*"
    r"(?:fun|val|var|class|object|interface|typealias)\s+(?:<[^>]*>\s*)?(?:[\w.<>?, ]*?\.)?(\w+)", re.M)
_KOTLIN_SETTING = re.compile(r"^var (\w+) = [^\n]*$")
_CPP_DECL = re.compile(r"^(?=\S)(?!using\b|#|//|template\b|namespace\b|return\b|\})(?:[^=(;{\n]*?[\s*&])?(\w+)\s*[(=;\[{]",
                       re.M)
# per language: the lines a text may hold ahead of the prelude, a setting
# line, the lines that may follow the prelude as part of it, declarations
_PRELUDE_FORMS = {
    "kotlin": (re.compile(r"^import "), _KOTLIN_SETTING, None, _KOTLIN_DECL),
    "cpp": (re.compile(r"^#include "), re.compile(r"^static int (\w+) = [^\n]*;$"),
            re.compile(r"^RValue [\w, ;]*;$"), _CPP_DECL),
}
_PRELUDE_CACHE = {}
_PRELUDE_LOCK = threading.Lock()


def _prelude_lines(language):
    """The lines of `language`'s runtime prelude, or None."""
    with _PRELUDE_LOCK:
        if language not in _PRELUDE_CACHE:
            lines = None
            name = _PRELUDE_FILES.get(language)
            if name:
                try:
                    with open(os.path.join(_PRELUDE_DIR, name)) as f:
                        lines = f.read().rstrip("\n").split("\n")
                except OSError:
                    lines = None
            _PRELUDE_CACHE[language] = lines
        return _PRELUDE_CACHE[language]


def split_prelude(language, text):
    """(imports, prelude, program) of a text that holds the target's runtime
    prelude after nothing but imports (Kotlin's import lines, C++'s
    includes), where the program may take the prelude from a package or
    namespace of its own; None otherwise."""
    prelude = _prelude_lines(language)
    if not prelude:
        return None
    head_line, setting_line, tail_line, declaration = _PRELUDE_FORMS[language]
    lines = text.split("\n")
    head = 0
    while head < len(lines) and lines[head] != prelude[0] and (
            head_line.match(lines[head]) or not lines[head].strip()):
        head += 1
    if head + len(prelude) > len(lines):
        return None
    settings = set()
    for want, got in zip(prelude, lines[head:head + len(prelude)]):
        if want == got:
            continue
        a, b = setting_line.match(want), setting_line.match(got)
        if not a or not b or a.group(1) != b.group(1):
            return None
    for want in prelude:
        m = setting_line.match(want)
        if m:
            settings.add(m.group(1))
    end = head + len(prelude)
    while tail_line and end < len(lines) and tail_line.match(lines[end]):
        end += 1
    imports = "\n".join(lines[:head])
    shared = "\n".join(lines[head:end])
    program = "\n".join(lines[end:])
    own = set(declaration.findall(program))
    if own & set(declaration.findall(shared)):
        return None
    for name in settings:
        if re.search(r"\b%s\s*(?:[-+*/%%]?=(?!=)|\+\+|--)" % name, program):
            return None
    return imports, shared, program


def _prelude_package(language, prelude):
    return "q_prelude%08x" % zlib.crc32(("%s\n%s" % (language, prelude)).encode())


def _prelude_jar(language, prelude, cache, env):
    """The jar of `prelude` as a package of its own, compiled once per cache;
    None when it does not compile."""
    package = _prelude_package(language, prelude)
    directory = os.path.join(cache, "preludes", package)
    jar = os.path.join(directory, "prelude.jar")
    with _PRELUDE_LOCK:
        lock = _PRELUDE_BUILDS.setdefault(package, threading.Lock())
    with lock:
        if os.path.exists(jar):
            return jar
        if os.path.exists(jar + ".broken"):
            return None
        os.makedirs(directory, exist_ok=True)
        public = re.sub(r"^private ", "", prelude, flags=re.M)
        with open(os.path.join(directory, "prelude.kt"), "w") as f:
            f.write("package %s\n%s\n" % (package, public))
        status, out, err = _shell("kotlinc -J-XX:TieredStopAtLevel=1 -J-XX:+UseSerialGC -nowarn prelude.kt "
                                  "-d prelude.jar.part && mv prelude.jar.part prelude.jar", directory, env,
                                  BUILD_SECONDS, ("target", language, "build"))
        if status != 0 or not os.path.exists(jar):
            with open(jar + ".broken", "w") as f:
                f.write(out + err)
            return None
        return jar


_PRELUDE_BUILDS = {}


def _cpp_shared_texts(split, preludes, packages, root):
    """The C++ set texts of `split` ({index: (includes, prelude, program)}),
    each using the namespace its prelude has in the set's root/preludes.cpp
    (included by the translation unit ahead of the programs)."""
    with open(os.path.join(root, "preludes.cpp"), "w") as f:
        for prelude in preludes:
            f.write("namespace %s {\n%s\n}\n" % (_prelude_package("cpp", prelude), prelude))
    return {k: "namespace %s {\n%s%susing namespace %s;\n%s\n}\n" % (
        packages[k], imports, "\n" if imports else "", _prelude_package("cpp", prelude),
        _with_main_returning(program)) for k, (imports, prelude, program) in split.items()}


def _shared_prelude_texts(language, texts, packages, cache, env, root):
    """{index: set text} of the texts that import a shared prelude, and the
    classpath of those preludes (":"-joined jars, each after a ':')."""
    if language not in _PRELUDE_FILES:
        return {}, ""
    split = {}
    for k, text in enumerate(texts):
        parts = split_prelude(language, text)
        if parts:
            split[k] = parts
    preludes = sorted({parts[1] for parts in split.values()})
    if language == "cpp":
        return _cpp_shared_texts(split, preludes, packages, root), ""
    jars = {}
    for prelude in preludes:
        jar = _prelude_jar(language, prelude, cache, env)
        if jar:
            jars[prelude] = jar
    out = {}
    for k, (imports, prelude, program) in split.items():
        if prelude in jars:
            out[k] = "package %s\n%s%simport %s.*\n%s" % (
                packages[k], imports, "\n" if imports else "", _prelude_package(language, prelude), program)
    return out, "".join(":" + jars[p] for p in preludes if p in jars)


def _classpath(root):
    """The shared preludes' classpath of the set at `root` ("" for none)."""
    try:
        with open(os.path.join(root, "prelude.classpath")) as f:
            return f.read().strip()
    except OSError:
        return ""


def _set_file(d, file):
    return "%s/%s" % (d, file.replace("{package}", "q_" + d))


def _build_group(root, language, dirs, env):
    """One compiler run over the programs of `dirs`: (status, log)."""
    file, _, runner, command, _ = SETS[language]
    if runner:
        os.makedirs(os.path.dirname(os.path.join(root, runner[0])), exist_ok=True)
        with open(os.path.join(root, runner[0]), "w") as f:
            f.write(runner[1](root, dirs))
    cp = _classpath(root)
    cmd = (command.replace("{files}", " ".join(_set_file(d, file) for d in dirs))
           .replace("{classpath}", "-cp " + cp[1:] if cp else "")
           .replace("{dirs}", " ".join("./" + d for d in dirs)).replace("{names}", " ".join(dirs))
           .replace("{objects}", " ".join("q_%s.o" % d for d in dirs)))
    status, out, err = _shell(cmd, root, env, BUILD_SECONDS + 5 * len(dirs), _key(root, language, "build"))
    return status, out + err


def _set_build(root, language, dirs, env):
    """Builds the programs of `dirs` (their set texts written) in one compiler
    run. When the run fails, the programs its messages blame are left out;
    a group whose failure blames none (or that timed out) is split in halves
    that are built on their own, so that one such program costs a build per
    halving, not one per program. The rest is then built as one set again.
    Answers (built, left out): the left out are to be built alone."""
    file = SETS[language][0]
    left, stack, last_built = [], [list(dirs)], None
    while stack:
        group = stack.pop()
        status, log = _build_group(root, language, group, env)
        if status == 0:
            last_built = group
            continue
        named = [d for d in group if blamed(log, _set_file(d, file))] if status != 124 else []
        if named:
            left += named
            rest = [d for d in group if d not in named]
            if rest:
                stack.append(rest)
        elif len(group) == 1:
            left += group
        else:
            half = len(group) // 2
            stack += [group[half:], group[:half]]
    rest = [d for d in dirs if d not in left]
    if not rest:
        return [], left
    if last_built != rest:
        status, _ = _build_group(root, language, rest, env)
        if status != 0:
            return [], list(dirs)
    if SETS[language][2] and not _quiet_entry(root, language, env):
        # something of a program runs before its entry (a static
        # initialiser or init function that prints or stops): alone,
        # each program runs only its own
        return [], list(dirs)
    return rest, left


def _quiet_entry(root, language, env):
    """Whether the set's entry point, asked for no program, prints nothing
    and ends with status 3 (the native entries; C#'s static constructors
    run only when their class is first used)."""
    run = SETS[language][4]
    if not run.startswith("../programs "):
        return True
    run = "./programs"
    status, out, err = _shell(run, root, env, RUN_SECONDS, _key(root, language, "run"))
    return status == 3 and not out and not err


# The most programs one compiler run builds (more hold the compiler's memory
# and the rounds of leaving out blamed programs longer).
SET_SIZE = 150


def build_and_run_set(root, language, texts, cache, pool):
    """The Runs of `texts` of `language`, each as it runs alone: built
    together where the language has a set form (see SETS), in directories
    s<k>/p<i> of `root`, and run each on its own."""
    chunks = [list(range(k, min(k + SET_SIZE, len(texts)))) for k in range(0, len(texts), SET_SIZE)]
    runs = [None] * len(texts)
    with ThreadPoolExecutor(max_workers=max(1, len(chunks))) as chunk_pool:
        done = chunk_pool.map(lambda k: _one_set(os.path.join(root, "s%d" % k), language,
                                                 [texts[i] for i in chunks[k]], cache, pool), range(len(chunks)))
        for k, chunk_runs in enumerate(done):
            for i, run in zip(chunks[k], chunk_runs):
                runs[i] = run
    return runs


def _one_set(root, language, texts, cache, pool):
    os.makedirs(root, exist_ok=True)
    dirs = ["p%d" % i for i in range(len(texts))]
    env = _environment(cache)
    if language not in SETS or len(texts) < 2:
        if language == "nim":
            return list(pool.map(lambda i: _nim_build_and_run(root, dirs[i], texts[i], env), range(len(texts))))
        batched = {}
        if language in BATCHED and len(texts) >= 2:
            own_file = TOOLCHAINS[language][0]
            for d, text in zip(dirs, texts):
                os.makedirs(os.path.join(root, d), exist_ok=True)
                with open(os.path.join(root, d, own_file), "w") as f:
                    f.write(text)
            batched = _batched(language, root, dirs, cache, env, pool)
        return list(pool.map(lambda i: batched.get(dirs[i]) or
                             build_and_run(os.path.join(root, dirs[i]), language, texts[i], cache),
                             range(len(texts))))
    own_file = TOOLCHAINS[language][0]
    file, make_text, _, _, run = SETS[language]
    unfit = []  # texts the set form could change: built alone
    for d, text in zip(dirs, texts):
        os.makedirs(os.path.join(root, d), exist_ok=True)
        with open(os.path.join(root, d, own_file), "w") as f:
            f.write(text)
        if make_text:
            set_text = make_text(text, "q_" + d)
            if set_text is None:
                unfit.append(d)
                continue
            os.makedirs(os.path.dirname(os.path.join(root, _set_file(d, file))), exist_ok=True)
            with open(os.path.join(root, _set_file(d, file)), "w") as f:
                f.write(set_text)
    shared, classpath = _shared_prelude_texts(language, texts, ["q_" + d for d in dirs], cache, env, root)
    with open(os.path.join(root, "prelude.classpath"), "w") as f:
        f.write(classpath)
    for k, set_text in shared.items():
        if dirs[k] in unfit:
            continue
        with open(os.path.join(root, _set_file(dirs[k], file)), "w") as f:
            f.write(set_text)
    fit = [d for d in dirs if d not in unfit]
    built, alone = _set_build(root, language, fit, env) if fit else ([], [])
    batched = _batched(language, root, built, cache, env, pool) if language in BATCHED else {}
    built = set(built)

    def one(i):
        d = dirs[i]
        if d in batched:
            # messages name the program's file as its own run would
            r = batched[d]
            return Run(True, "", r.status, r.out, r.err.replace(_set_file(d, file), own_file))
        if d not in built:
            if language == "nim":
                return _nim_build_and_run(os.path.join(root, d), "alone", texts[i], env)
            return build_and_run(os.path.join(root, d, "alone"), language, texts[i], cache)
        status, out, err = _shell(run.replace("{package}", "q_" + d).replace("{dir}", d)
                                  .replace("{classpath}", classpath), os.path.join(root, d),
                                  env, RUN_SECONDS, _key(root, language, "run"))
        return Run(True, "", status, out, err.replace(_set_file(d, file), own_file))

    return list(pool.map(one, range(len(texts))))


def _batched(language, root, dirs, cache, env, pool):
    """batch_runs of `dirs`, shared among the job slots."""
    if not dirs:
        return {}
    parts = max(1, min(_JOBS[0], len(dirs) // 8))
    share = -(-len(dirs) // parts)
    runs = {}
    for part in pool.map(lambda k: batch_runs(language, root, dirs[k:k + share], cache, env),
                         range(0, len(dirs), share)):
        runs.update(part)
    return runs


# ------------------------------------------------------------------ programs run in one process
#
# A process start costs more than most programs' run (the JVM, mono and
# Rscript most of all), so the programs of a set run one after another in one
# process of their language: each with its own output file, its own globals
# (a fresh module dict, R's cleared global environment, a class of its own
# package or namespace), and the process's settings put back after it. Only a
# program that runs to a clean end there is judged by that run; one that
# stops, raises, exits, times out or leaves its trace in the process's
# settings is run alone (and the process is started again after it), so a
# program's class is what it is alone.

_PYTHON_BATCH = r'''import builtins, gc, os, signal, sys

class _QmTimeout(BaseException):
    pass

def _alarm(signum, frame):
    raise _QmTimeout()

def _main(seconds, dirs):
    real_out = os.dup(1)
    limit = sys.getrecursionlimit()
    digits = sys.get_int_max_str_digits() if hasattr(sys, "get_int_max_str_digits") else None
    signal.signal(signal.SIGALRM, _alarm)
    for d in dirs:
        os.write(real_out, ("start %s\n" % d).encode())
        path = os.path.join(d, "program.py")
        with open(path, encoding="utf-8") as f:
            text = f.read()
        out = os.open(os.path.join(d, "batch.out"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        err = os.open(os.path.join(d, "batch.err"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
        sys.stdout.flush()
        sys.stderr.flush()
        os.dup2(out, 1)
        os.dup2(err, 2)
        os.close(out)
        os.close(err)
        sys.argv = [path]
        scope = {"__name__": "__main__", "__file__": path, "__builtins__": builtins}
        ok = False
        signal.alarm(seconds)
        try:
            exec(compile(text, path, "exec"), scope)
            ok = True
        except SystemExit as e:
            ok = e.code is None or e.code == 0
        except BaseException:
            ok = False
        finally:
            signal.alarm(0)
        sys.stdout = sys.__stdout__
        sys.stderr = sys.__stderr__
        try:
            sys.stdout.flush()
            sys.stderr.flush()
        except BaseException:
            ok = False
        if sys.getrecursionlimit() != limit:
            sys.setrecursionlimit(limit)
        if digits is not None and sys.get_int_max_str_digits() != digits:
            sys.set_int_max_str_digits(digits)
        scope.clear()
        gc.collect()
        os.write(real_out, ("%s %s\n" % ("ok" if ok else "fail", d)).encode())

_main(int(sys.argv[1]), sys.argv[2:])
'''

# Rscript's own run evaluates each top-level expression in the global
# environment and prints a visible value; so does this, with the output sunk
# to the program's file.
_R_BATCH = r'''local({
  args <- commandArgs(trailingOnly = TRUE)
  seconds <- as.numeric(args[1])
  dirs <- args[-1]
  home <- getwd()
  base_options <- options()
  base_search <- search()
  report <- stdout()
  # a return outside any function ends Rscript with an error, where eval
  # would take it as the value of the eval
  bare_return <- function(e) {
    if (!is.call(e)) return(FALSE)
    if (identical(e[[1]], as.name("function"))) return(FALSE)
    if (identical(e[[1]], as.name("return"))) return(TRUE)
    for (a in as.list(e)[-1]) if (is.call(a) && bare_return(a)) return(TRUE)
    FALSE
  }
  for (d in dirs) {
    cat("start ", d, "\n", sep = "", file = report)
    flush(report)
    out <- file(file.path(d, "batch.out"), open = "wt")
    sink(out)
    ok <- tryCatch({
      setTimeLimit(elapsed = seconds, transient = FALSE)
      exprs <- parse(file.path(d, "program.R"), keep.source = FALSE)
      if (any(vapply(exprs, bare_return, TRUE))) stop("a return outside a function")
      for (e in exprs) {
        shown <- withVisible(eval(e, envir = globalenv()))
        if (shown$visible) print(shown$value)
      }
      TRUE
    }, error = function(e) FALSE)
    setTimeLimit(elapsed = Inf, transient = FALSE)
    if (sink.number() != 1) ok <- FALSE
    while (sink.number() > 0) sink()
    close(out)
    setwd(home)
    rm(list = ls(globalenv(), all.names = TRUE), envir = globalenv())
    for (p in setdiff(search(), base_search)) {
      ok <- FALSE
      try(detach(p, character.only = TRUE), silent = TRUE)
    }
    options(base_options)
    cat(if (ok) "ok " else "fail ", d, "\n", sep = "", file = report)
    flush(report)
  }
})
'''

# The JVM's: each program's main (of the class its first argument names) run
# in a thread of its own named main, with System.out and System.err set to
# the program's files.
_JVM_BATCH = r'''import java.io.*;
import java.lang.reflect.*;

public class QmBatchRunner {
  public static void main(String[] args) throws Exception {
    PrintStream report = System.out;
    PrintStream realErr = System.err;
    long millis = Long.parseLong(args[0]) * 1000L;
    for (int i = 1; i + 1 < args.length; i += 2) {
      final String cls = args[i];
      String dir = args[i + 1];
      report.println("start " + dir);
      report.flush();
      PrintStream out = new PrintStream(new FileOutputStream(new File(dir, "batch.out")), true);
      PrintStream err = new PrintStream(new FileOutputStream(new File(dir, "batch.err")), true);
      System.setOut(out);
      System.setErr(err);
      final boolean[] ok = {false};
      Thread main = new Thread(null, () -> {
        try {
          Method m = Class.forName(cls).getMethod("main", String[].class);
          m.invoke(null, (Object) new String[0]);
          ok[0] = true;
        } catch (Throwable t) {
          ok[0] = false;
        }
      }, "main");
      main.start();
      main.join(millis);
      if (main.isAlive()) {
        report.println("fail " + dir);
        report.flush();
        Runtime.getRuntime().halt(124);
      }
      out.flush();
      err.flush();
      boolean clean = !out.checkError() && !err.checkError();
      System.setOut(report);
      System.setErr(realErr);
      out.close();
      err.close();
      report.println((ok[0] && clean ? "ok " : "fail ") + dir);
      report.flush();
    }
  }
}
'''

_BATCH_LOCK = threading.Lock()


def _batch_tool(cache, name, text, compile_cmd=None):
    """The path of a batch runner's file `name` in `cache` (written, and
    compiled by `compile_cmd` when given, once per cache); None when it does
    not compile."""
    directory = os.path.join(cache, "batch-runners")
    path = os.path.join(directory, name)
    with _BATCH_LOCK:
        done = path + ".ready"
        if os.path.exists(done):
            return path
        if os.path.exists(path + ".broken"):
            return None
        os.makedirs(directory, exist_ok=True)
        with open(path, "w") as f:
            f.write(text)
        if compile_cmd:
            p = subprocess.run(["sh", "-c", compile_cmd], cwd=directory, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
            if p.returncode != 0:
                open(path + ".broken", "w").close()
                return None
        open(done, "w").close()
        return path


def _batch_command(language, root, cache, dirs):
    """The command (a list) that runs the programs of `dirs` one after another
    in one process, or None where the language has no such runner."""
    seconds = str(RUN_SECONDS)
    if language == "python":
        tool = _batch_tool(cache, "batch.py", _PYTHON_BATCH)
        return tool and ["python3", tool, seconds] + dirs
    if language == "r":
        tool = _batch_tool(cache, "batch.R", _R_BATCH)
        return tool and ["Rscript", "--default-packages=datasets,utils,grDevices,graphics,stats", tool,
                         seconds] + dirs
    if language in ("java", "kotlin"):
        tool = _batch_tool(cache, "QmBatchRunner.java", _JVM_BATCH, "javac -nowarn QmBatchRunner.java")
        if not tool:
            return None
        classes = (os.path.join(root, "classes") if language == "java" else
                   os.path.join(root, "programs.jar") + _classpath(root))
        main = "Main" if language == "java" else "ProgramKt"
        pairs = [w for d in dirs for w in ("q_%s.%s" % (d, main), d)]
        return (["java"] + _QUICK_JVM.split() + ["-cp", os.path.dirname(tool) + ":" + classes, "QmBatchRunner",
                                                 seconds] + pairs)
    if language == "csharp":
        return ["mono", os.path.join(root, "programs.exe"), "--batch", seconds] + ["q_" + d for d in dirs]
    return None


BATCHED = ("python", "r", "java", "kotlin", "csharp")


def _run_args(args, cwd, env, seconds, key):
    with _SLOTS:
        try:
            status, out, _ = _metered(args, key, seconds, cwd=cwd, env=env)
            return status, out.decode("utf-8", "replace")
        except subprocess.TimeoutExpired as e:
            return 124, (e.stdout or b"").decode("utf-8", "replace")


def _read(path):
    try:
        with open(path, "rb") as f:
            return f.read().decode("utf-8", "replace")
    except OSError:
        return ""


def batch_runs(language, root, dirs, cache, env):
    """{dir: Run} of the programs of `dirs` (built, in root/<dir>) that ran to
    a clean end one after another in one process. A program that did not is
    left out (to be run alone), and the process is started again after it."""
    runs = {}
    pending = list(dirs)
    while pending:
        cmd = _batch_command(language, root, cache, pending)
        if not cmd:
            break
        for d in pending:
            for name in ("batch.out", "batch.err"):
                if os.path.exists(os.path.join(root, d, name)):
                    os.remove(os.path.join(root, d, name))
        _, out = _run_args(cmd, root, env, 2 * RUN_SECONDS + len(pending), _key(root, language, "batch run"))
        started, last = None, -1
        for line in out.split("\n"):
            word, _, d = line.partition(" ")
            if word == "start" and d in pending:
                started = d
                last = pending.index(d)
            elif word in ("ok", "fail") and d == started:
                if word == "ok":
                    runs[d] = Run(True, "", 0, _read(os.path.join(root, d, "batch.out")),
                                  _read(os.path.join(root, d, "batch.err")))
                started = None
        if last < 0:
            break
        # the program that was running when the process ended runs alone
        pending = pending[last + 1:]
    return runs


# Most of a nim build is gcc compiling the C of the system modules, which nim
# leaves out when the C it makes is the file already in its cache. That C
# names the source's directory, so programs are built from a few shared slot
# directories, each with its cache and one build at a time.
_NIM_SLOTS = queue.Queue()
_NIM_SLOT_COUNT = [0]
_NIM_SLOT_LIMIT = [3]  # no more than builds at once: a new slot's cache starts cold
_NIM_LOCK = threading.Lock()


def _nim_build_and_run(root, d, text, env):
    directory = os.path.join(root, d)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, "program.nim"), "w") as f:
        f.write(text)
    with _NIM_LOCK:
        if _NIM_SLOTS.empty() and _NIM_SLOT_COUNT[0] < _NIM_SLOT_LIMIT[0]:
            _NIM_SLOT_COUNT[0] += 1
            _NIM_SLOTS.put(_NIM_SLOT_COUNT[0])
    slot = _NIM_SLOTS.get()
    try:
        slot_dir = os.path.join(os.path.dirname(env["GOCACHE"]), "nimslots", "slot%d" % slot)
        os.makedirs(slot_dir, exist_ok=True)
        shutil.copy(os.path.join(directory, "program.nim"), os.path.join(slot_dir, "program.nim"))
        status, out, err = _shell('nim c --hints:off --warnings:off --nimcache:"%s/cache" -o:"%s/prog" "%s/program.nim"'
                                  % (slot_dir, directory, slot_dir), directory, env, BUILD_SECONDS,
                                  _key(directory, "nim", "build"))
    finally:
        _NIM_SLOTS.put(slot)
    if status != 0:
        return Run(False, (out + err).replace(slot_dir + "/", "").strip(), None, "", "")
    status, out, err = _shell("./prog", directory, env, RUN_SECONDS, _key(directory, "nim", "run"))
    return Run(True, "", status, out, err)


_R_INDEX = re.compile(r'^\[1\] (.*)$')


def normalise(language, out):
    """The lines of `out`, with R's print conventions taken off an R text's output."""
    lines = out.split("\n")
    if lines and lines[-1] == "":
        lines.pop()
    if language != "r":
        return lines
    result = []
    for line in lines:
        m = _R_INDEX.match(line)
        if m:
            line = m.group(1)
            if len(line) >= 2 and line[0] == '"' and line[-1] == '"':
                line = line[1:-1]
        result.append(line)
    return result


# ------------------------------------------------------------------ classes


def _signature(text):
    """A message reduced to its class: names, numbers and positions taken out."""
    text = re.sub(r"\x1b\[[0-9;]*m", "", text)
    text = re.sub(r"'[^']*'|\"[^\"]*\"|`[^`]*`", "'_'", text)
    text = re.sub(r"\b[A-Za-z_]*\d+[A-Za-z_\d]*\b", "N", text)
    text = re.sub(r"\s+", " ", text).strip()
    return text[:110]


_UNTRANSLATED = re.compile(r"^(.*left untranslated): ([\"'])(.*)$")


def refusal_class(error):
    """A refusal's class: its message without the statement it quotes."""
    first = error.strip().split("\n")[0]
    m = _UNTRANSLATED.match(first)
    if m:
        # the statement is quoted; the reason follows its closing quote
        rest = m.group(3)
        cut = rest.find(m.group(2) + ": ")
        if cut >= 0:
            first = "%s: %s" % (m.group(1), rest[cut + 3:])
    return _signature(first)


_ERROR_LINE = re.compile(r"(error|Error|ERROR|undefined|cannot|expected)")


def compile_class(log):
    for line in log.split("\n"):
        if _ERROR_LINE.search(line) and not line.startswith("Compilation failed"):
            line = re.sub(r"^[^:\s]*\.(c|cpp|go|rs|java|kt|nim|cs|R|py)[:(][\d:,)]*\s*", "", line)
            return _signature(line)
    return _signature(log.split("\n")[0] if log else "no message")


def runtime_class(run):
    if run.status == 124:
        return "timed out"
    lines = [l for l in run.err.split("\n") if l.strip()]
    pick = ""
    for l in lines:
        if re.search(r"(rror|panic|unsupported|xception|stop|halt)", l):
            pick = l
            break
    if not pick and lines:
        pick = lines[0]
    return "status %d: %s" % (run.status, _signature(pick))


# A number as the languages print one: digits with an optional fraction and
# exponent, or an infinity or NaN in any of their spellings.
_NUMBER = re.compile(r"[-+]?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?|[-+]?(?:[Ii]nf(?:inity)?|INF|NaN|nan|NAN)\b")


def _split_numbers(line):
    """(the text around the numbers, the numbers) of one line."""
    return _NUMBER.split(line), _NUMBER.findall(line)


def _significant_digits(text):
    mantissa = re.split(r"[eE]", text.lstrip("+-"))[0].replace(".", "").lstrip("0")
    return len(mantissa.rstrip("0")) or 1


def _number_form(a, b):
    """The kind of difference between two texts of one number, or None when
    they are not texts of one value."""
    try:
        x, y = float(a), float(b)
    except ValueError:
        return None
    if x != x or y != y:
        return "NaN form" if x != x and y != y else None
    if x == y:
        if re.sub(r"[^eE]", "", a) != re.sub(r"[^eE]", "", b):
            return "exponent form"
        return "whole number form" if x == int(x) else "float digits"
    if x == 0 or y == 0 or (x < 0) != (y < 0):
        return None
    # digits of a float: the shorter text is the longer value rounded, to at
    # least six significant digits (C's %g); 27 for 27.4 is another value
    if abs(x - y) > 1e-6 * max(abs(x), abs(y)):
        return None
    short, value = (a, y) if _significant_digits(a) <= _significant_digits(b) else (b, x)
    digits = _significant_digits(short)
    if digits >= 17:
        return None
    return "float digits" if float("%.*e" % (digits - 1, value)) == float(short) else None


def number_text(expected_lines, got_lines):
    """How `got_lines` write the numbers of `expected_lines` otherwise (the first
    such difference), or None when they differ in anything but number forms."""
    if len(expected_lines) != len(got_lines):
        return None
    first = None
    for want, got in zip(expected_lines, got_lines):
        if want == got:
            continue
        want_text, want_numbers = _split_numbers(want)
        got_text, got_numbers = _split_numbers(got)
        if want_text != got_text or len(want_numbers) != len(got_numbers):
            return None
        for a, b in zip(want_numbers, got_numbers):
            if a == b:
                continue
            form = _number_form(a, b)
            if form is None:
                return None
            first = first or form
    return first


def classify(target, expected_lines, response, run):
    """(class, detail) of one pair."""
    if response.get("error") or not response.get("code"):
        return REFUSAL, refusal_class(response.get("error") or "no text")
    if not run.built:
        return COMPILE, compile_class(run.build_log)
    if run.status != 0:
        return RUNTIME, runtime_class(run)
    got = normalise(target, run.out)
    if got != expected_lines:
        form = number_text(expected_lines, got)
        if form:
            return NUMTEXT, form
        return WRONG, "output differs"
    return PASS, ""


# ------------------------------------------------------------------ crossprobe


def translate(crossprobe, requests, workdir, jobs=1):
    """The responses of crossprobe to `requests` ((source, target, code)), in
    order, run with no syntax checker on the search path (the translations
    are built here instead). The requests of one program make one fanout
    request (the program is read once for all its targets); the programs
    are shared among `jobs` batches at once. A target whose fanout result
    says that operations lack an implementation is asked again in a request
    of its own: there the fanout's answer can differ from the request's
    (seen for Go programs into nim, kotlin and r; its other refusals were
    those of the requests), and the pair's class is that of its own
    request."""
    if not requests:
        return []
    programs, where = [], {}
    for k, (src, tgt, code) in enumerate(requests):
        key = (src, code)
        if key not in where:
            where[key] = len(programs)
            programs.append((src, code, []))
        programs[where[key]][2].append((tgt, k))
    share = -(-len(programs) // max(1, jobs))
    parts = [programs[k:k + share] for k in range(0, len(programs), share)]
    responses = [None] * len(requests)
    again = []
    with ThreadPoolExecutor(max_workers=len(parts)) as pool:
        for part in pool.map(lambda part: _translate_batch(crossprobe, part, workdir), parts):
            for k, response, alone in part:
                responses[k] = response
                if alone:
                    again.append(k)
        if again:
            share = -(-len(again) // max(1, jobs))
            chunks = [again[k:k + share] for k in range(0, len(again), share)]
            for chunk, answers in zip(chunks, pool.map(
                    lambda chunk: _translate_single(crossprobe, [requests[k] for k in chunk], workdir), chunks)):
                for k, response in zip(chunk, answers):
                    responses[k] = response
    return responses


def _run_crossprobe(crossprobe, batch, workdir):
    """{id: response} of crossprobe to `batch`, and the response standing for
    one it did not give."""
    env = {"PATH": "/nonexistent", "HOME": os.environ.get("HOME", "/tmp"), "TMPDIR": workdir}
    with _SLOTS:
        status, out, err = _metered([crossprobe], ("source", batch[0]["source"] if batch else "?", "translate"),
                                    data=json.dumps(batch).encode(), env=env, cwd=workdir)
    try:
        responses = json.loads(out.decode("utf-8", "replace"))
    except ValueError:
        responses = []
    missing = {"error": "crossprobe gave no response (status %d): %s" % (
        status, err.decode("utf-8", "replace").strip()[:200])}
    return {r.get("id"): r for r in responses if isinstance(r, dict)}, missing


def _translate_single(crossprobe, requests, workdir):
    batch = [{"id": str(i), "source": src, "target": tgt, "code": code} for i, (src, tgt, code) in
             enumerate(requests)]
    by_id, missing = _run_crossprobe(crossprobe, batch, workdir)
    return [by_id.get(str(i), missing) for i in range(len(batch))]


_FANOUT_ONLY = "operations lack an implementation"


def _translate_batch(crossprobe, programs, workdir):
    """[(request index, response, whether to ask again alone)] of the fanout
    requests of `programs` ((source, code, [(target, request index)]))."""
    batch = [{"id": str(i), "source": src, "code": code, "mode": "fanout", "targets": [t for t, _ in wanted]}
             for i, (src, code, wanted) in enumerate(programs)]
    by_id, missing = _run_crossprobe(crossprobe, batch, workdir)
    out = []
    for i, (_, _, wanted) in enumerate(programs):
        response = by_id.get(str(i), missing)
        # a program refused before any target is refused for each
        results = {r.get("id"): r for r in response.get("results") or [] if isinstance(r, dict)}
        for target, k in wanted:
            if response.get("error"):
                out.append((k, {"error": response["error"]}, response is missing))
            else:
                result = results.get(target) or {}
                out.append((k, result, not result.get("code") and (
                    not result.get("error") or _FANOUT_ONLY in result["error"])))
    return out


# ------------------------------------------------------------------ the run


class Outcome:
    def __init__(self, language, index, program, target, cls, detail, text=None):
        self.language, self.index, self.program, self.target = language, index, program, target
        self.cls, self.detail, self.text = cls, detail, text


class Runner:
    def __init__(self, crossprobe, workdir, jobs=3, log=None):
        self.crossprobe = crossprobe
        self.workdir = workdir
        self.jobs = jobs
        self.log = log or (lambda msg: None)
        set_jobs(jobs)
        # threads mostly wait for a process slot (see _shell)
        self.pool = ThreadPoolExecutor(max_workers=4 * jobs + 4)
        self.targets_pool = ThreadPoolExecutor(max_workers=len(TARGETS))

    def run_round(self, seed, languages, count, targets):
        """Outcomes of `count` programs of each source language into each
        target. The sources of each language run as a set; then the texts of
        each target, whatever their source language, are built as sets."""
        def sources(language):
            base = os.path.join(self.workdir, language)
            programs = [generator.generate(program_seed(seed, language, i), language) for i in range(count)]
            texts = [generator.render(p, language) for p in programs]
            self.log("%s: %d programs generated; running the sources" % (language, count))
            runs = build_and_run_set(os.path.join(base, "source"), language, texts, self.workdir, self.pool)
            faults, pairs = [], []
            for i, run in enumerate(runs):
                if not run.built or run.status != 0:
                    detail = compile_class(run.build_log) if not run.built else runtime_class(run)
                    faults.append(Outcome(language, i, programs[i], language, SOURCE, detail))
                else:
                    pairs.extend((language, i, programs[i], t, normalise(language, run.out), texts[i])
                                 for t in targets if t != language)
            self.log("%s: translating %d pairs" % (language, len(pairs)))
            responses = translate(self.crossprobe, [(language, p[3], p[5]) for p in pairs], base, self.jobs)
            return faults, pairs, responses

        outcomes, pairs, responses = [], [], []
        for faults, some, answers in self.targets_pool.map(sources, languages):
            outcomes.extend(faults)
            pairs.extend(some)
            responses.extend(answers)
        self.log("building and running the translations of %d pairs" % len(pairs))
        outcomes.extend(self.judge([p[0] for p in pairs], [p[2] for p in pairs], [p[1] for p in pairs],
                                   [p[3] for p in pairs], [p[4] for p in pairs], responses,
                                   os.path.join(self.workdir, "targets")))
        return outcomes

    def judge(self, languages, programs, indexes, targets, expected, responses, base):
        """The Outcomes of translations (one per response), each target's texts
        built as sets in base/<target>."""
        by_target = {}
        for k, t in enumerate(targets):
            if not responses[k].get("error") and responses[k].get("code"):
                by_target.setdefault(t, []).append(k)
        runs = {}

        def target_set(t):
            ks = by_target[t]
            for k, run in zip(ks, build_and_run_set(os.path.join(base, t), t, [responses[k]["code"] for k in ks],
                                                    self.workdir, self.pool)):
                runs[k] = run

        list(self.targets_pool.map(target_set, sorted(by_target, key=lambda t: -len(by_target[t]))))
        outcomes = []
        for k, t in enumerate(targets):
            cls, detail = classify(t, expected[k], responses[k], runs.get(k))
            outcomes.append(Outcome(languages[k], indexes[k], programs[k], t, cls, detail, responses[k].get("code")))
        return outcomes

    def kept_faults(self, language, target, programs, cls, detail, scratch):
        """For each of `programs`, whether it still shows fault `cls` (`detail`)
        from `language` into `target`; the candidates are built as sets."""
        shutil.rmtree(scratch, ignore_errors=True)
        fit = [k for k, p in enumerate(programs) if generator.check(p, language)]
        texts = [generator.render(programs[k], language) for k in fit]
        srcs = build_and_run_set(os.path.join(scratch, "source"), language, texts, self.workdir, self.pool)
        ran = [n for n, src in enumerate(srcs) if src.built and src.status == 0]
        responses = translate(self.crossprobe, [(language, target, texts[n]) for n in ran], scratch, self.jobs)
        outcomes = self.judge([language] * len(ran), [programs[fit[n]] for n in ran], [0] * len(ran), [target] * len(ran),
                              [normalise(language, srcs[n].out) for n in ran], responses,
                              os.path.join(scratch, "targets"))
        keeps = [False] * len(programs)
        for n, o in zip(ran, outcomes):
            keeps[fit[n]] = o.cls == cls and (cls in (WRONG, NUMTEXT) or o.detail == detail)
        return keeps

    def shrink(self, outcome, seconds=240):
        """A smaller program with the same fault (the original when none is found
        within `seconds`)."""
        scratch = tempfile.mkdtemp(prefix="shrink-", dir=self.workdir)
        program = outcome.program
        deadline = time.time() + seconds
        progress = True
        while progress and time.time() < deadline:
            progress = False
            candidates = generator.reductions(program)
            # a set at a time (larger cuts come first): the first that keeps
            # the fault wins this round
            step = max(8, self.jobs)
            for start in range(0, len(candidates), step):
                if time.time() >= deadline:
                    break
                chunk = candidates[start:start + step]
                keeps = self.kept_faults(outcome.language, outcome.target, chunk, outcome.cls, outcome.detail,
                                         os.path.join(scratch, "round"))
                if True in keeps:
                    program = chunk[keeps.index(True)]
                    progress = True
                    break
        shutil.rmtree(scratch, ignore_errors=True)
        return program


def tally(outcomes):
    """{(source, target): {class: count}}."""
    table = {}
    for o in outcomes:
        row = table.setdefault((o.language, o.target), {})
        row[o.cls] = row.get(o.cls, 0) + 1
    return table


def fault_groups(outcomes, classes=(WRONG, COMPILE, RUNTIME)):
    """{(class, detail): [outcomes]} of the failing pairs, the smallest program first."""
    groups = {}
    for o in outcomes:
        if o.cls in classes:
            groups.setdefault((o.cls, o.detail), []).append(o)
    for k in groups:
        groups[k].sort(key=lambda o: generator.size(o.program))
    return groups
