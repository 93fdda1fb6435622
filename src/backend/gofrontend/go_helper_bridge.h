// The bridge to the Go helper (quillmorph-go-helper), the process that parses
// and type-checks Go files for the native Go frontend.
//
// * One helper per bridge, started on the first call; the process-wide bridge
//   runs the helper found beside the running executable and nowhere else.
// * Calls from any number of threads share the helper: requests are written
//   under one lock, and one reader thread hands each answer to the call that
//   waits for its request id.
// * Frames on the helper's standard input and output: a 4-byte big-endian
//   payload length, an 8-byte big-endian request id, and a JSON payload. The
//   helper's first frame (id 0) names it and its protocol version.
// * Failures are errors beginning "go helper: ". An answer larger than the
//   size limit (256 MiB) or a request during which the helper panicked fails
//   alone. A helper that is missing, speaks another version, ends, or leaves
//   a request without an answer within the time limit (30 s; it is then
//   killed) fails every call from then on with the same error, which carries
//   the helper's last lines of standard error.
// * The helper ends when the bridge closes its input, and also when this
//   process dies (it is started with a parent-death signal).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_answer.h"
#include "support/result.h"

namespace qm::gofront {

inline constexpr int kGoHelperProtocolVersion = 1;
inline constexpr std::string_view kGoHelperProgram = "quillmorph-go-helper";
inline constexpr size_t kGoHelperMaxAnswerBytes = size_t{256} << 20;

// The environment variables the helper honours, read at every call.
inline constexpr std::array<std::string_view, 4> kGoHelperEnvironment = {
    "UAST_GO_SKIP_TYPECHECK", "UAST_GO_IGNORE_FUNC_BODIES", "GO_BUILD_TAGS", "QUILLMORPH_FULL_GO_TYPECHECK"};

struct GoHelperOptions {
  std::string helper_path;  // empty: quillmorph-go-helper beside the running executable
  std::chrono::milliseconds timeout{30000};        // for one answer
  std::chrono::milliseconds start_timeout{30000};  // for the helper's greeting
  size_t max_answer_bytes = kGoHelperMaxAnswerBytes;
};

struct GoHelperRequest {
  std::string file_name;    // as the caller has it; may be empty
  std::string text;         // the source text
  std::string working_dir;  // absolute
  std::vector<std::pair<std::string, std::string>> env;  // the set variables among kGoHelperEnvironment
};

// A request for `filename` and `source` with this process's working
// directory and the helper's variables as they are set now.
GoHelperRequest MakeGoHelperRequest(std::string_view filename, std::string_view source);

// The path of quillmorph-go-helper beside the running executable.
std::string DefaultGoHelperPath();

class GoHelperBridge {
 public:
  explicit GoHelperBridge(GoHelperOptions options = {});
  // Closes the helper's input and waits for it and the reader thread.
  ~GoHelperBridge();
  GoHelperBridge(const GoHelperBridge&) = delete;
  GoHelperBridge& operator=(const GoHelperBridge&) = delete;

  // Parses and checks one file.
  Result<GoAnswer> Check(const GoHelperRequest& request);
  // Sends one request of operation `op` and returns the answer payload's
  // JSON text ({"answer": ...} or {"error": ...}) undecoded.
  Result<std::string> Call(std::string_view op, const GoHelperRequest& request);

  // The helper's process id once started (0 before), for tests.
  int helper_pid() const;

  class State;

 private:
  std::shared_ptr<State> state_;
};

// The process-wide bridge, made on first use and kept until the process ends.
GoHelperBridge& DefaultGoHelperBridge();
// Makes the process-wide bridge run another helper; only before its first use
// (tests run the helper of the build tree this way).
void SetDefaultGoHelperPath(std::string path);

// The native Go frontend's call: parses and checks `source` as the file
// `filename` through the process-wide helper, with the working directory and
// the variables of this moment. A parse error is part of the answer
// (`GoAnswer::parse_error`), not an error of this call.
Result<GoAnswer> CheckGoSource(std::string_view filename, std::string_view source);

}  // namespace qm::gofront
