// The batch reader against the JSON reader: a batch the JSON reader reads as
// an array of elements no deeper than its bound is read element by element
// alike (each request object keeping only its "id" and "code" members, in
// order), and whatever the bytes, the reader ends with elements or an error,
// never reading past the first value.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "manytomany/batch_input.h"
#include "support/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  int fds[2];
  if (::pipe(fds) != 0) return 0;
  // Small inputs fit the pipe's buffer whole.
  if (size > 60000 || ::write(fds[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
    ::close(fds[0]);
    ::close(fds[1]);
    return 0;
  }
  ::close(fds[1]);
  qm::BatchReader::Options options;
  options.element_limit = 1 << 20;
  options.keep = [](std::string_view key) { return key == "id" || key == "code"; };
  options.keep_over_limit = [](std::string_view key) { return key == "id"; };
  qm::BatchReader reader(fds[0], options);
  std::vector<qm::json::Value> got;
  bool failed = false;
  auto array = reader.Begin();
  if (!array.ok()) {
    failed = true;
  } else if (*array) {
    for (;;) {
      auto next = reader.Next();
      if (!next.ok()) {
        failed = true;
        break;
      }
      if (!next->has_value()) break;
      got.push_back(std::move((*next)->value));
    }
  }
  ::close(fds[0]);

  auto whole = qm::json::Parse(text);
  if (!array.ok() || !*array) return 0;
  if (!whole.ok()) {
    if (!failed) __builtin_trap();  // the JSON reader refuses what the batch reader took
    return 0;
  }
  if (!whole->is_array()) __builtin_trap();
  if (failed) __builtin_trap();  // the JSON reader takes what the batch reader refused
  const std::vector<qm::json::Value>& items = whole->items();
  if (items.size() != got.size()) __builtin_trap();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].is_object()) {
      if (!(items[i] == got[i])) __builtin_trap();
      continue;
    }
    std::vector<qm::json::Member> kept;
    for (const qm::json::Member& m : items[i].members()) {
      if (m.first == "id" || m.first == "code") kept.push_back(m);
    }
    if (!(qm::json::Value::Object(kept) == got[i])) __builtin_trap();
  }
  return 0;
}
