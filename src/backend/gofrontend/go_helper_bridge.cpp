/*
 * Runs a child process and multiplexes requests to it over one socket. A call waits for the
 * greeting, registers a waiting entry under a new id, writes its frame and sleeps until the entry
 * is done. The reader thread forks the child, reads its answers and standard error, completes
 * entries by id and finally collects the exit status. `mu` guards the shared state, and `write_mu`
 * keeps frames from mixing. Once the state is dead it stays dead, and later calls get the stored
 * error.
 */
#include "backend/gofrontend/go_helper_bridge.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/format.h"
#include "support/hash.h"

namespace qm::gofront {

namespace {

// Four bytes of payload length followed by eight bytes of request id.
constexpr size_t kFrameHeader = 12;
constexpr size_t kStderrLines = 20;
constexpr size_t kStderrLineBytes = 500;

// The bytes are read as unsigned, since a plain char of 0x80 or more could be sign-extended and
// spoil the upper bits. Bytes 00 00 01 00 give 256.
uint32_t ReadU32(const char* p) {
  auto b = reinterpret_cast<const unsigned char*>(p);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}

uint64_t ReadU64(const char* p) {
  return (uint64_t{ReadU32(p)} << 32) | uint64_t{ReadU32(p + 4)};
}

// Highest byte first, the reverse of ReadU32: 258 is written as 00 00 01 02.
void PutU32(std::string& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

void PutU64(std::string& out, uint64_t v) {
  PutU32(out, static_cast<uint32_t>(v >> 32));
  PutU32(out, static_cast<uint32_t>(v));
}

// Whole seconds print as seconds, anything else as milliseconds: 30000 gives "30 s" and 1500 gives
// "1500 ms".
std::string Duration(std::chrono::milliseconds d) {
  if (d.count() % 1000 == 0) return Sprintf("%d s", static_cast<int64_t>(d.count() / 1000));
  return Sprintf("%d ms", static_cast<int64_t>(d.count()));
}

std::string ExeDir() {
  char buffer[4096];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return "";
  std::string exe(buffer, static_cast<size_t>(n));
  size_t slash = exe.rfind('/');
  return slash == std::string::npos ? std::string(".") : exe.substr(0, slash == 0 ? 1 : slash);
}

// A single send may take only part of the data, so the loop advances until nothing is left.
// MSG_NOSIGNAL turns a closed peer into EPIPE instead of a SIGPIPE that could end the process. On
// false, errno still holds the cause for the caller.
bool WriteAll(int fd, const char* data, size_t size) {
  while (size > 0) {
    ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Shared ownership lets the reader thread hold the state for as long as it runs, through the
// pointer that EnsureReady captures.
class GoHelperBridge::State : public std::enable_shared_from_this<GoHelperBridge::State> {
 public:
  explicit State(GoHelperOptions o) : options(std::move(o)) {
    if (options.helper_path.empty()) options.helper_path = DefaultGoHelperPath();
  }

  GoHelperOptions options;

  // The slot one call waits on. The call and the `pending` map both hold it, so the call can still
  // read the result after Deliver has removed the map entry.
  struct Pending {
    bool done = false;
    std::string payload;
    Error error;
  };

  // Moves forward only: the first call sets Starting, a valid greeting sets Ready, and Dead can
  // follow any started phase and is final.
  enum class Phase { NotStarted, Starting, Ready, Dead };

  std::mutex mu;
  // One condition serves the greeting, the answers and the end of the helper, so wakeups go to all
  // waiters and each one tests its own predicate.
  std::condition_variable cv;
  Phase phase = Phase::NotStarted;
  Error dead;
  int pid = 0;
  // Only the reader thread assigns the two descriptors, in Spawn and Finish, which is why ReadLoop
  // may use them without the lock. Other threads read `sock` under `mu`.
  int sock = -1;
  int err_fd = -1;
  bool closing = false;
  std::thread reader;
  std::deque<std::string> stderr_lines;
  std::string stderr_partial;
  // Starts at 1 because id 0 marks the helper's greeting.
  uint64_t next_id = 1;
  std::map<uint64_t, std::shared_ptr<Pending>> pending;
  // Separate from `mu` so that a write blocked on a full socket does not stop the reader from
  // taking `mu` and delivering answers; with a single lock both processes could wait on each
  // other.
  std::mutex write_mu;

  // The error text with the helper's last lines of standard error.
  Error Failure(const std::string& what) {
    // Reads the standard error lines, so `mu` must be held. An unfinished last line is included,
    // since a dying helper may not end it with a newline.
    std::string text = "go helper: " + what;
    std::vector<std::string> lines(stderr_lines.begin(), stderr_lines.end());
    if (!stderr_partial.empty()) lines.push_back(stderr_partial);
    if (!lines.empty()) text += "; its last standard error: " + Join(lines, " | ");
    return Error::New(text);
  }

  // Under `mu`: every call from now on fails with `err`.
  void MarkDead(Error err) {
    // The first cause wins: when a timeout has killed the helper, the later exit report from
    // Finish does not replace the timeout error.
    if (phase == Phase::Dead) return;
    phase = Phase::Dead;
    dead = std::move(err);
    for (auto& [id, p] : pending) {
      if (!p->done) {
        p->done = true;
        p->error = dead;
      }
    }
    pending.clear();
    cv.notify_all();
  }

  Error EnsureReady() {
    std::unique_lock lk(mu);
    // Only the first caller starts the reader; callers that arrive during Starting skip to the
    // wait below, each with its own deadline.
    if (phase == Phase::NotStarted) {
      phase = Phase::Starting;
      auto self = shared_from_this();
      try {
        reader = std::thread([self] { self->Run(); });
      } catch (const std::system_error& e) {
        MarkDead(Failure(Sprintf("cannot start its reader: %s", e.what())));
        return dead;
      }
    }
    auto deadline = std::chrono::steady_clock::now() + options.start_timeout;
    if (!cv.wait_until(lk, deadline, [&] { return phase == Phase::Ready || phase == Phase::Dead; })) {
      MarkDead(
          Failure(Sprintf("no greeting from %s within %s", options.helper_path, Duration(options.start_timeout))));
      if (pid > 0) ::kill(pid, SIGKILL);
    }
    return phase == Phase::Dead ? dead : Error();
  }

  // Reader thread: starts the helper (so that its parent-death signal follows
  // this long-lived thread) and dispatches its frames.
  void Run() {
    // Nothing may escape this thread (that would end the process): a fault
    // here (memory exhausted) ends the helper for the rest of the batch.
    try {
      if (Error e = Spawn(); e) {
        std::lock_guard lk(mu);
        MarkDead(e);
        return;
      }
      ReadLoop();
    } catch (const std::exception& e) {
      std::lock_guard lk(mu);
      MarkDead(Failure(Sprintf("reader stopped: %s", e.what())));
      if (pid > 0) ::kill(pid, SIGKILL);
    }
  }

  Error Spawn() {
    const std::string& path = options.helper_path;
    if (::access(path.c_str(), X_OK) != 0) {
      std::lock_guard lk(mu);
      return Failure(Sprintf("cannot run %s: %s", path, std::strerror(errno)));
    }
    int sv[2];
    // One socket end becomes both standard input and output of the child. A socket rather than a
    // pipe is needed for send with MSG_NOSIGNAL and for shutting down one direction alone.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
      return Error::New(Sprintf("go helper: socketpair: %s", std::strerror(errno)));
    }
    int errp[2];
    if (::pipe2(errp, O_CLOEXEC) != 0) {
      ::close(sv[0]);
      ::close(sv[1]);
      return Error::New(Sprintf("go helper: pipe: %s", std::strerror(errno)));
    }
    // Reports a failed exec. A successful exec closes the write end through O_CLOEXEC and the
    // parent reads 0 bytes; a failed one sends errno, and the parent reads a whole int.
    int execp[2];
    if (::pipe2(execp, O_CLOEXEC) != 0) {
      ::close(sv[0]);
      ::close(sv[1]);
      ::close(errp[0]);
      ::close(errp[1]);
      return Error::New(Sprintf("go helper: pipe: %s", std::strerror(errno)));
    }
    pid_t parent = ::getpid();
    // The argument is built before the fork, because allocating memory in the child of a
    // multithreaded process could hang on a lock another thread held.
    std::vector<char> arg0(path.begin(), path.end());
    arg0.push_back('\0');
    char* argv[] = {arg0.data(), nullptr};
    pid_t child = ::fork();
    if (child < 0) {
      int e = errno;
      for (int fd : {sv[0], sv[1], errp[0], errp[1], execp[0], execp[1]}) ::close(fd);
      return Error::New(Sprintf("go helper: fork: %s", std::strerror(e)));
    }
    if (child == 0) {
      // Only async-signal-safe calls from here on.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The parent may have died before prctl took effect, in which case no signal would come; a
      // changed parent id reveals that.
      if (::getppid() != parent) ::_exit(127);
      ::dup2(sv[1], 0);
      ::dup2(sv[1], 1);
      ::dup2(errp[1], 2);
      // The three dup2 copies do not inherit close-on-exec, so they survive the exec while the
      // original descriptors close.
      if (::chdir("/") != 0) ::_exit(127);
      ::execv(argv[0], argv);
      int e = errno;
      ssize_t ignored = ::write(execp[1], &e, sizeof e);
      (void)ignored;
      ::_exit(127);
    }
    ::close(sv[1]);
    ::close(errp[1]);
    ::close(execp[1]);
    int exec_errno = 0;
    ssize_t n;
    do {
      n = ::read(execp[0], &exec_errno, sizeof exec_errno);
    } while (n < 0 && errno == EINTR);
    ::close(execp[0]);
    // The child has already failed, so it is reaped here; `pid` was never set and Finish will not
    // run for it.
    if (n == static_cast<ssize_t>(sizeof exec_errno)) {
      ::close(sv[0]);
      ::close(errp[0]);
      ::waitpid(child, nullptr, 0);
      return Error::New(Sprintf("go helper: cannot run %s: %s", path, std::strerror(exec_errno)));
    }
    std::lock_guard lk(mu);
    pid = child;
    sock = sv[0];
    err_fd = errp[0];
    return Error();
  }

  // Lines may be split over several reads, so the unfinished part is carried over. A line keeps
  // its first 500 bytes and the rest is dropped up to the newline; the 21st line pushes out the
  // oldest.
  void TakeStderr(const char* data, size_t size) {
    std::lock_guard lk(mu);
    for (size_t i = 0; i < size; ++i) {
      if (data[i] == '\n') {
        stderr_lines.push_back(std::move(stderr_partial));
        stderr_partial.clear();
        if (stderr_lines.size() > kStderrLines) stderr_lines.pop_front();
      } else if (stderr_partial.size() < kStderrLineBytes) {
        stderr_partial.push_back(data[i]);
      }
    }
  }

  void Deliver(uint64_t id, std::string payload, Error err) {
    std::lock_guard lk(mu);
    auto it = pending.find(id);
    if (it == pending.end()) return;  // the caller gave up waiting
    it->second->done = true;
    it->second->payload = std::move(payload);
    it->second->error = std::move(err);
    pending.erase(it);
    cv.notify_all();
  }

  void Hello(const std::string& payload) {
    auto parsed = json::Parse(payload);
    std::lock_guard lk(mu);
    // A greeting after the start timeout must not revive a dead helper, and a second greeting
    // changes nothing.
    if (phase != Phase::Starting) return;
    const json::Value* name = parsed.ok() ? parsed->Find("hello") : nullptr;
    const json::Value* version = parsed.ok() ? parsed->Find("version") : nullptr;
    if (name == nullptr || !name->is_string() || name->text() != kGoHelperProgram) {
      MarkDead(Failure(Sprintf("%s did not greet as %s", options.helper_path, kGoHelperProgram)));
      return;
    }
    std::optional<int64_t> v = (version != nullptr && version->is_number()) ? version->integer() : std::nullopt;
    if (!v || *v != kGoHelperProtocolVersion) {
      MarkDead(Failure(Sprintf("%s speaks protocol version %s, expected %d", options.helper_path,
                               version != nullptr ? version->text() : std::string("(none)"),
                               kGoHelperProtocolVersion)));
      return;
    }
    phase = Phase::Ready;
    cv.notify_all();
  }

  // Cuts the byte stream into frames, whatever the read boundaries are. `want` is the size of the
  // piece being collected, a header or a payload. A 20-byte read may hold a 12-byte header
  // announcing 5 bytes, those 5 bytes, and the first 3 bytes of the next header, which stay in
  // `in` for the next read.
  void ReadLoop() {
    std::string in;        // bytes of the frame being read
    size_t want = kFrameHeader;
    bool header = true;
    uint64_t id = 0;
    size_t skip = 0;       // bytes of an oversized answer still to drop
    bool sock_open = true, err_open = true;
    std::string chunk(1 << 16, '\0');
    while (sock_open || err_open) {
      pollfd fds[2];
      nfds_t nfds = 0;
      int sock_at = -1, err_at = -1;
      if (sock_open) {
        sock_at = static_cast<int>(nfds);
        fds[nfds++] = {sock, POLLIN, 0};
      }
      if (err_open) {
        err_at = static_cast<int>(nfds);
        fds[nfds++] = {err_fd, POLLIN, 0};
      }
      // After the helper closed its output, wait for its last error lines only briefly.
      int wait_ms = sock_open ? -1 : 1000;
      int r = ::poll(fds, nfds, wait_ms);
      if (r < 0) {
        if (errno == EINTR) continue;
        break;
      }
      if (r == 0) break;
      if (err_at >= 0 && fds[err_at].revents != 0) {
        ssize_t n = ::read(err_fd, chunk.data(), chunk.size());
        if (n > 0) {
          TakeStderr(chunk.data(), static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
          err_open = false;
        }
      }
      if (sock_at < 0 || fds[sock_at].revents == 0) continue;
      ssize_t n = ::read(sock, chunk.data(), chunk.size());
      if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
        sock_open = false;
        continue;
      }
      if (n < 0) continue;
      const char* p = chunk.data();
      size_t left = static_cast<size_t>(n);
      while (left > 0) {
        if (skip > 0) {
          size_t k = std::min(skip, left);
          skip -= k;
          p += k;
          left -= k;
          continue;
        }
        size_t k = std::min(want - in.size(), left);
        in.append(p, k);
        p += k;
        left -= k;
        if (in.size() < want) continue;
        if (header) {
          size_t length = ReadU32(in.data());
          id = ReadU64(in.data() + 4);
          in.clear();
          // Only this request fails: its payload is skipped without being stored, and `header`
          // stays true so that the next bytes kept are read as a header.
          if (length > options.max_answer_bytes) {
            skip = length;
            Deliver(id, "", Error::New(Sprintf("go helper: answer of %d bytes exceeds the limit of %d bytes",
                                               static_cast<uint64_t>(length),
                                               static_cast<uint64_t>(options.max_answer_bytes))));
            want = kFrameHeader;
            continue;
          }
          // Handled at once, since the loop runs only while bytes are left and an empty payload
          // would otherwise wait for the next frame to arrive.
          if (length == 0) {
            Frame(id, std::string());
            want = kFrameHeader;
            continue;
          }
          in.reserve(length);
          want = length;
          header = false;
        } else {
          Frame(id, std::move(in));
          in = std::string();
          want = kFrameHeader;
          header = true;
        }
      }
    }
    Finish();
  }

  void Frame(uint64_t id, std::string payload) {
    if (id == 0) {
      Hello(payload);
    } else {
      Deliver(id, std::move(payload), Error());
    }
  }

  // The helper closed its output: collect its status and fail what waits.
  void Finish() {
    int status = 0;
    pid_t child;
    {
      std::lock_guard lk(mu);
      child = pid;
    }
    pid_t w = 0;
    // Gives the helper about one second (100 waits of 10 ms) to exit by itself, so that its own
    // status is reported, before it is killed.
    for (int i = 0; i < 100; ++i) {
      w = ::waitpid(child, &status, WNOHANG);
      if (w != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (w == 0) {
      ::kill(child, SIGKILL);
      w = ::waitpid(child, &status, 0);
    }
    std::lock_guard lk(mu);
    std::string how = "ended";
    if (w == child && WIFEXITED(status)) {
      how = Sprintf("exited with status %d", WEXITSTATUS(status));
    } else if (w == child && WIFSIGNALED(status)) {
      how = Sprintf("was killed by signal %d", WTERMSIG(status));
    }
    MarkDead(closing ? Error::New("go helper: closed") : Failure(Sprintf("%s %s", options.helper_path, how)));
    if (sock >= 0) ::close(sock);
    if (err_fd >= 0) ::close(err_fd);
    sock = err_fd = -1;
    // Close waits for both a dead phase and pid 0. MarkDead does not notify when the phase was
    // already dead, so the notification after this is needed.
    pid = 0;
    cv.notify_all();
  }

  Result<std::string> Call(std::string_view op, const GoHelperRequest& request) {
    QM_TRY(EnsureReady());
    json::Writer w;
    w.BeginObject();
    w.Key("op");
    w.String(op);
    w.Key("file");
    w.String(request.file_name);
    w.Key("text");
    // Base64 carries the source bytes unchanged even when they are not valid UTF-8, which a JSON
    // string could not hold.
    w.String(Base64Encode(request.text));
    w.Key("dir");
    w.String(request.working_dir);
    w.Key("env");
    w.BeginObject();
    for (const auto& [name, value] : request.env) {
      w.Key(name);
      w.String(value);
    }
    w.EndObject();
    w.EndObject();
    QM_TRY_ASSIGN(std::string body, std::move(w).Finish());

    auto p = std::make_shared<Pending>();
    uint64_t id;
    int fd;
    {
      std::lock_guard lk(mu);
      // The helper may have died since EnsureReady released the lock. An entry added after
      // MarkDead had emptied the map would be failed by nobody.
      if (phase == Phase::Dead) return dead;
      id = next_id++;
      // Registered before the frame is written, because the answer can arrive before the write
      // returns and Deliver drops ids it does not know.
      pending[id] = p;
      fd = sock;
    }
    std::string frame;
    frame.reserve(kFrameHeader + body.size());
    PutU32(frame, static_cast<uint32_t>(body.size()));
    PutU64(frame, id);
    frame += body;
    bool written;
    int write_errno = 0;
    {
      std::lock_guard wl(write_mu);
      written = WriteAll(fd, frame.data(), frame.size());
      if (!written) write_errno = errno;
    }
    std::unique_lock lk(mu);
    // A helper that closed its end has ended or is ending: its reader collects
    // the exit status and fails every waiting call with it, so the error does
    // not depend on whether the write or the reader noticed first.
    bool peer_gone = write_errno == EPIPE || write_errno == ECONNRESET;
    // MarkDead also completes this call's own entry, so the wait below returns at once with the
    // write error.
    if (!written && !p->done && !peer_gone) {
      MarkDead(Failure(Sprintf("cannot write to %s: %s", options.helper_path, std::strerror(write_errno))));
      if (pid > 0) ::kill(pid, SIGKILL);
    }
    auto deadline = std::chrono::steady_clock::now() + options.timeout;
    if (!cv.wait_until(lk, deadline, [&] { return p->done; })) {
      // A helper that greeted and then stays silent would cost every later
      // request the same wait: it is ended, and every call from now on fails
      // at once (the caller takes another frontend), as for a helper that
      // exits.
      pending.erase(id);
      MarkDead(Failure(Sprintf("no answer within %s", Duration(options.timeout))));
      if (pid > 0) ::kill(pid, SIGKILL);
      // Whatever the helper left running on its end of the socket, the
      // reader sees the end of the stream and collects the helper.
      if (sock >= 0) ::shutdown(sock, SHUT_RDWR);
      return dead;
    }
    if (p->error) return p->error;
    return std::move(p->payload);
  }

  void Close() {
    std::thread t;
    int child;
    {
      std::lock_guard lk(mu);
      closing = true;
      // Closes only the sending direction: the helper sees the end of its input while its
      // remaining output can still be read.
      if (sock >= 0) ::shutdown(sock, SHUT_WR);
      // Taking the thread out under the lock leaves nothing to join for a second Close, or for a
      // bridge that was never called.
      t = std::move(reader);
      child = pid;
    }
    if (!t.joinable()) return;
    // The helper ends when its input closes; a helper that does not is killed.
    bool ended = false;
    {
      std::unique_lock lk(mu);
      ended = cv.wait_for(lk, std::chrono::seconds(5), [&] { return pid == 0 && phase == Phase::Dead; });
    }
    if (!ended && child > 0) ::kill(child, SIGKILL);
    // Joined without holding `mu`, since the reader needs that lock in Finish.
    t.join();
  }
};

GoHelperRequest MakeGoHelperRequest(std::string_view filename, std::string_view source) {
  GoHelperRequest r;
  r.file_name = std::string(filename);
  r.text = std::string(source);
  std::string cwd(4096, '\0');
  while (::getcwd(cwd.data(), cwd.size()) == nullptr && errno == ERANGE) cwd.resize(cwd.size() * 2);
  r.working_dir = cwd.c_str();
  for (std::string_view name : kGoHelperEnvironment) {
    // An unset variable is left out, while one set to an empty value is sent as empty, so the
    // helper can tell them apart.
    if (const char* v = std::getenv(std::string(name).c_str())) r.env.emplace_back(std::string(name), v);
  }
  return r;
}

std::string DefaultGoHelperPath() {
  std::string dir = ExeDir();
  if (dir.empty()) return std::string(kGoHelperProgram);
  return dir + "/" + std::string(kGoHelperProgram);
}

GoHelperBridge::GoHelperBridge(GoHelperOptions options)
    : state_(std::make_shared<State>(std::move(options))) {}

GoHelperBridge::~GoHelperBridge() { state_->Close(); }

Result<std::string> GoHelperBridge::Call(std::string_view op, const GoHelperRequest& request) {
  return state_->Call(op, request);
}

Result<GoAnswer> GoHelperBridge::Check(const GoHelperRequest& request) {
  QM_TRY_ASSIGN(std::string payload, state_->Call("check", request));
  return DecodeGoAnswerFrame(payload);
}

// Goes back to 0 once the reader has collected the helper.
int GoHelperBridge::helper_pid() const {
  std::lock_guard lk(state_->mu);
  return state_->pid;
}

namespace {
// Guards both the path and the pointer, so threads racing on first use get the same bridge.
std::mutex g_default_mu;
std::string g_default_path;
GoHelperBridge* g_default = nullptr;
}  // namespace

GoHelperBridge& DefaultGoHelperBridge() {
  std::lock_guard lk(g_default_mu);
  if (g_default == nullptr) {
    GoHelperOptions o;
    // The path is read only here, so setting it after the first use has no effect. An empty path
    // makes State choose the helper beside the executable.
    o.helper_path = g_default_path;
    // Kept until the process ends: its helper serves every later request.
    g_default = new GoHelperBridge(std::move(o));
  }
  return *g_default;
}

void SetDefaultGoHelperPath(std::string path) {
  std::lock_guard lk(g_default_mu);
  g_default_path = std::move(path);
}

Result<GoAnswer> CheckGoSource(std::string_view filename, std::string_view source) {
  return DefaultGoHelperBridge().Check(MakeGoHelperRequest(filename, source));
}

}  // namespace qm::gofront
