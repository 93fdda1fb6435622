// The external syntax checker: a candidate text is written to a fresh
// temporary directory and judged by the target language's own compiler or
// interpreter, run as a child process (or, for the tools with a kept form,
// by the copy kept running for the process: checker_server.h). A tool that
// is not installed is no rejection: the text counts as unchecked.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

struct TargetSyntaxCheck {
  bool Checked = false;
  bool Valid = false;
  std::string Tool;     // the tool's name as in the command table
  std::string Failure;  // why the text was not checked, or the diagnostic
  bool SemanticDiagnostics = false;
  bool TimedOut = false;  // the tool was stopped at the time limit (no verdict)
};

// Checks `source` as a text of the (already normalised) target id. Never
// fails: every problem is reported in the result. The answer of a tool that
// ran and ended by itself is kept (the last 32, for the process) and given
// again for the same target, text, time limit and tool, the tool's file
// unchanged on disk.
TargetSyntaxCheck CheckTargetSyntax(std::string_view target, std::string_view source);

// The checks of one request on this thread, while the scope lives. A check
// that ran out of its time gave no verdict and would run out again: once one
// did, every later check of the same target in the request answers the same
// refusal at once, without starting the tool, so that a hanging tool costs
// one time limit per request rather than one per rung of the ladder. Scopes
// nest; the innermost one holds.
class SyntaxCheckRequestScope {
 public:
  SyntaxCheckRequestScope();
  ~SyntaxCheckRequestScope();
  SyntaxCheckRequestScope(const SyntaxCheckRequestScope&) = delete;
  SyntaxCheckRequestScope& operator=(const SyntaxCheckRequestScope&) = delete;

 private:
  friend TargetSyntaxCheck CheckTargetSyntax(std::string_view target, std::string_view source);
  SyntaxCheckRequestScope* outer_;
  std::vector<std::pair<std::string, TargetSyntaxCheck>> timedOut_;  // by target
};

// The short signature of a diagnostic ("other" when no pattern matches and
// the text is not blank, "" for a blank one).
std::string SyntaxFailureSignature(std::string_view diagnostic);

// True when the diagnostic holds a name-resolution marker and no syntax marker.
bool syntaxIsBlockedOnlyBySemanticResolution(std::string_view diagnostic);

// The tool and its arguments for a target and the full path of the written
// file; an empty tool for an id outside the command table.
std::pair<std::string, std::vector<std::string>> syntaxCommand(std::string_view target, std::string_view file);

// The file name the text is written to ("program" + extension, "Main.java"
// for java); empty for an id outside the extension table.
std::string syntaxFileName(std::string_view target);

struct syntaxToolPath {
  std::string path;
  bool ok = false;
};

// The cached executable lookup of a tool name (first stored entry wins).
syntaxToolPath resolveSyntaxTool(std::string_view tool);

// The time limit of one check (20 s, or less when QUILLMORPH_SYNTAX_CHECK_SECONDS
// asks for less); settable so that tests need not wait. A check past the limit
// is a refusal whose text names the target and the limit.
std::chrono::milliseconds syntaxCheckTimeout();
void setSyntaxCheckTimeout(std::chrono::milliseconds limit);

// Forgets every cached tool path and kept answer (tests only: both otherwise
// live as long as the process).
void resetSyntaxToolCacheForTesting();

}  // namespace qm
