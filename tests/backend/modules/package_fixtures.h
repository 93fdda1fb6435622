// Fixtures of the package import tests: archives written in the test (tar.gz
// through libarchive's writer, zip by hand so that any name or compression
// method can be stored) and an HTTP server on a loopback port that answers
// from a table of canned replies and records what it was asked.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qm::testpkg {

// One archive member for both writers. TarGz goes by Kind and LinkTarget, whereas Zip looks at the
// name and data alone.
struct Entry {
  enum class Type { File, Dir, Symlink, Hardlink };
  std::string Name;
  std::string Data;
  Type Kind = Type::File;
  std::string LinkTarget;
};

inline Entry File(std::string name, std::string data) {
  return {std::move(name), std::move(data), Entry::Type::File, ""};
}
// For Zip the name has to end in "/", because the kind set here does not reach that writer.
inline Entry Dir(std::string name) { return {std::move(name), "", Entry::Type::Dir, ""}; }
inline Entry Symlink(std::string name, std::string target) {
  return {std::move(name), "", Entry::Type::Symlink, std::move(target)};
}
inline Entry Hardlink(std::string name, std::string target) {
  return {std::move(name), "", Entry::Type::Hardlink, std::move(target)};
}

// A gzip-compressed pax tar archive of the entries, in order.
inline std::string TarGz(const std::vector<Entry>& entries) {
  // Collects the compressed bytes as libarchive hands them to the callback below. It has to
  // outlive the archive handle.
  std::string out;
  struct archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  archive_write_add_filter_gzip(a);
  // A last block size of 1 stops libarchive from padding the end of the output to a full block.
  archive_write_set_bytes_in_last_block(a, 1);
  // The callback appends each chunk and returns its full length, which tells libarchive that
  // everything was taken.
  archive_write_open(
      a, &out, nullptr,
      [](struct archive*, void* user, const void* buffer, size_t length) -> la_ssize_t {
        static_cast<std::string*>(user)->append(static_cast<const char*>(buffer), length);
        return static_cast<la_ssize_t>(length);
      },
      nullptr);
  for (const Entry& e : entries) {
    struct archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.Name.c_str());
    // The default mode, which the directory case below overrides with 0755.
    archive_entry_set_perm(entry, 0644);
    switch (e.Kind) {
      case Entry::Type::File:
        archive_entry_set_filetype(entry, AE_IFREG);
        // The size goes into the header, so it must be known before the header is written.
        archive_entry_set_size(entry, static_cast<la_int64_t>(e.Data.size()));
        break;
      case Entry::Type::Dir:
        archive_entry_set_filetype(entry, AE_IFDIR);
        archive_entry_set_perm(entry, 0755);
        break;
      case Entry::Type::Symlink:
        archive_entry_set_filetype(entry, AE_IFLNK);
        archive_entry_set_symlink(entry, e.LinkTarget.c_str());
        break;
      case Entry::Type::Hardlink:
        // A tar hard link is a regular entry with a link target. No size is set, as the content
        // belongs to the target.
        archive_entry_set_filetype(entry, AE_IFREG);
        archive_entry_set_hardlink(entry, e.LinkTarget.c_str());
        break;
    }
    // The header must come before the data of its entry.
    archive_write_header(a, entry);
    if (!e.Data.empty()) archive_write_data(a, e.Data.data(), e.Data.size());
    archive_entry_free(entry);
  }
  // Closing flushes what is still buffered, including the end of the gzip stream, so the string is
  // complete only after this call.
  archive_write_close(a);
  archive_write_free(a);
  return out;
}

// A zip archive of stored (uncompressed) entries; a name ending in "/" is a
// directory. `method` is written as every entry's compression method.
inline std::string Zip(const std::vector<Entry>& entries, uint16_t method = 0) {
  // Zip stores numbers with the low byte first: 0x031e becomes the bytes 1e 03.
  auto u16 = [](std::string& s, uint16_t v) {
    s += static_cast<char>(v & 0xff);
    s += static_cast<char>(v >> 8);
  };
  // Writes the low half first, so 0x04034b50 comes out as 50 4b 03 04, the "PK" mark that opens a
  // local header.
  auto u32 = [&u16](std::string& s, uint32_t v) {
    u16(s, static_cast<uint16_t>(v & 0xffff));
    u16(s, static_cast<uint16_t>(v >> 16));
  };
  std::string out;
  // The directory is gathered separately because it must follow all entries, while its records
  // need values known during the loop.
  std::string central;
  for (const Entry& e : entries) {
    uint32_t crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(e.Data.data()), static_cast<uInt>(e.Data.size())));
    // Taken before the local header is appended, since the directory record must point at the
    // start of that header.
    uint32_t offset = static_cast<uint32_t>(out.size());
    u32(out, 0x04034b50);
    u16(out, 20);
    u16(out, 0);
    u16(out, method);
    u16(out, 0);
    u16(out, 0x21);
    u32(out, crc);
    // The compressed and the uncompressed size are the same, because the data goes in as it is
    // whatever the method says.
    u32(out, static_cast<uint32_t>(e.Data.size()));
    u32(out, static_cast<uint32_t>(e.Data.size()));
    u16(out, static_cast<uint16_t>(e.Name.size()));
    u16(out, 0);
    out += e.Name;
    out += e.Data;
    u32(central, 0x02014b50);
    u16(central, 0x031e);
    u16(central, 20);
    u16(central, 0);
    u16(central, method);
    u16(central, 0);
    u16(central, 0x21);
    u32(central, crc);
    u32(central, static_cast<uint32_t>(e.Data.size()));
    u32(central, static_cast<uint32_t>(e.Data.size()));
    u16(central, static_cast<uint16_t>(e.Name.size()));
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    u16(central, 0);
    // The name alone makes a directory; an empty name counts as a file.
    bool dir = !e.Name.empty() && e.Name.back() == '/';
    // The Unix mode goes into the upper 16 bits: 040755 for a directory, 0100644 for a regular
    // file.
    u32(central, dir ? (040755u << 16) | 0x10 : (0100644u << 16));
    u32(central, offset);
    central += e.Name;
  }
  // Must be read before the directory is appended, as it is the position where the directory
  // begins.
  uint32_t central_offset = static_cast<uint32_t>(out.size());
  out += central;
  u32(out, 0x06054b50);
  u16(out, 0);
  u16(out, 0);
  // The entry count is stored twice, each time in 16 bits.
  u16(out, static_cast<uint16_t>(entries.size()));
  u16(out, static_cast<uint16_t>(entries.size()));
  u32(out, static_cast<uint32_t>(central.size()));
  u32(out, central_offset);
  u16(out, 0);
  return out;
}

// Creates the parent directories first, since opening a file stream does not. The temporary stream
// closes at the end of the statement, so the file can be read once this returns.
inline void WriteBytes(const std::filesystem::path& path, const std::string& data) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << data;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every path below `root`, relative, "/" for directories appended, sorted.
inline std::vector<std::string> Tree(const std::filesystem::path& root) {
  std::vector<std::string> out;
  // A missing root gives an empty list; the iterator would throw.
  if (!std::filesystem::exists(root)) return out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
    std::string rel = std::filesystem::relative(e.path(), root).string();
    // Links are tested first because is_directory follows them: a link to a directory is marked
    // "@" and not "/".
    if (e.is_symlink()) rel += "@";
    else if (e.is_directory()) rel += "/";
    out.push_back(rel);
  }
  // Directory iteration has no set order, so sorting makes the list comparable.
  std::sort(out.begin(), out.end());
  return out;
}

// A canned answer. The defaults allow short forms such as {404, "not here"}, a status followed by
// a body.
struct Reply {
  Reply(int status = 200, std::string body = "", std::string reason = "",
        std::vector<std::pair<std::string, std::string>> headers = {}, int delay_millis = 0)
      : Status(status), Body(std::move(body)), Reason(std::move(reason)), Headers(std::move(headers)),
        DelayMillis(delay_millis) {}
  int Status;
  std::string Body;
  std::string Reason;  // empty: the usual phrase for the tests' codes
  std::vector<std::pair<std::string, std::string>> Headers;
  int DelayMillis;  // the answer waits this long
};

// The location is sent exactly as given.
inline Reply Redirect(int status, std::string location) { return {status, "", "", {{"Location", location}}}; }

struct Request {
  std::string Path;       // request target as sent
  std::string UserAgent;  // "" when the header is absent
};

// An HTTP/1.1 server on 127.0.0.1 (one connection at a time, each closed
// after its answer). Unknown paths answer 404.
class FixtureServer {
 public:
  // Binds to port 0 so that the system picks a free port, then reads the number back. The socket
  // is listening before the thread starts, so a client may connect as soon as the constructor
  // returns.
  FixtureServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(listener_, 16);
    socklen_t len = sizeof addr;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  // The order matters: the flag ends the loop, join waits for the request in progress with its
  // delay, and only then is the socket closed that the loop was polling.
  ~FixtureServer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  // The thread holds a pointer to this object, so the object must stay where it is.
  FixtureServer(const FixtureServer&) = delete;
  FixtureServer& operator=(const FixtureServer&) = delete;

  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int Port() const { return port_; }

  // Replaces an earlier reply for the same path, and may be called while the server is running.
  void Set(const std::string& path, Reply reply) {
    std::lock_guard<std::mutex> lock(mu_);
    routes_[path] = std::move(reply);
  }
  // Returns a copy made under the lock, so the caller can walk it while more requests arrive.
  std::vector<Request> Requests() const {
    std::lock_guard<std::mutex> lock(mu_);
    return requests_;
  }
  std::vector<std::string> Paths() const {
    std::vector<std::string> out;
    // Goes through Requests, which takes the lock itself; mu_ is not recursive and must not be
    // held here.
    for (const Request& r : Requests()) out.push_back(r.Path);
    return out;
  }

 private:
  static const char* Phrase(int status) {
    switch (status) {
      case 200: return "OK";
      case 301: return "Moved Permanently";
      case 302: return "Found";
      case 404: return "Not Found";
      case 500: return "Internal Server Error";
      default: return "Status";
    }
  }

  void Serve() {
    while (!stop_) {
      pollfd p{listener_, POLLIN, 0};
      // Waiting at most 10 ms at a time lets an idle server notice stop_ soon, where a blocking
      // accept would hold up the destructor.
      if (::poll(&p, 1, 10) <= 0) continue;
      int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      Handle(fd);
      ::close(fd);
    }
  }

  void Handle(int fd) {
    std::string head;
    char buffer[4096];
    // Reads until the blank line that ends the headers, which may take several reads.
    while (head.find("\r\n\r\n") == std::string::npos) {
      pollfd p{fd, POLLIN, 0};
      // A client silent for 2 seconds is dropped unanswered and unrecorded, so it cannot block the
      // server for good.
      if (::poll(&p, 1, 2000) <= 0) return;
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) return;
      head.append(buffer, static_cast<size_t>(n));
    }
    Request request;
    // The target lies between the first two spaces. For "GET /a/b HTTP/1.1" these are at 3 and 8,
    // which gives 4 characters from position 4: "/a/b".
    size_t sp1 = head.find(' ');
    size_t sp2 = head.find(' ', sp1 + 1);
    request.Path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    size_t ua = head.find("\r\nUser-Agent: ");
    if (ua != std::string::npos) {
      // 14 is the length of the search text, line break and trailing space included. The match is
      // case-sensitive.
      size_t start = ua + 14;
      request.UserAgent = head.substr(start, head.find("\r\n", start) - start);
    }
    Reply reply;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Recorded before the answer goes out, so a client that has its reply will find its request
      // in the list. Unknown paths are recorded too.
      requests_.push_back(request);
      auto it = routes_.find(request.Path);
      if (it == routes_.end()) {
        reply = Reply{404, "not here"};
      } else {
        // Copied so that the delay and the sending run without the lock; Set and Requests need not
        // wait for them.
        reply = it->second;
      }
    }
    if (reply.DelayMillis > 0) std::this_thread::sleep_for(std::chrono::milliseconds(reply.DelayMillis));
    std::string out = "HTTP/1.1 " + std::to_string(reply.Status) + " " +
                      (reply.Reason.empty() ? Phrase(reply.Status) : reply.Reason) + "\r\n";
    out += "Content-Length: " + std::to_string(reply.Body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [k, v] : reply.Headers) out += k + ": " + v + "\r\n";
    out += "\r\n" + reply.Body;
    size_t done = 0;
    while (done < out.size()) {
      // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a client that hung up
      // into an error return instead of a SIGPIPE that would end the test process.
      ssize_t n = ::send(fd, out.data() + done, out.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

  int listener_ = -1;
  int port_ = 0;
  // Atomic because the destructor sets it while the server thread reads it.
  std::atomic<bool> stop_{false};
  std::thread thread_;
  // Guards routes_ and requests_, which the test and the server thread share.
  mutable std::mutex mu_;
  std::map<std::string, Reply> routes_;
  std::vector<Request> requests_;
};

// A loopback port that refuses connections (bound, never listening).
class ClosedPort {
 public:
  // The socket stays bound for the life of the object, which keeps the port from being given to
  // another program while a test expects a refusal.
  ClosedPort() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
  }
  ~ClosedPort() { ::close(fd_); }
  std::string Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace qm::testpkg
