/*
 * Answers which languages may stand between a source and a target, from an embedded text table
 * parsed once into an ordered set. The count and the lookup both read that set, and the candidate
 * search asks the lookup about each backend of the language registry, so its order comes from the
 * registry and not from the table.
 */
#include "manytomany/registry.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "lang/language.h"
#include "support/fault.h"
#include "support/unicode.h"

namespace qm::embedded {
std::string_view intermediate_routes();
}

namespace qm {
namespace {

// A route as three views into the embedded table, which lives as long as
// the process.
using Triple = std::tuple<std::string_view, std::string_view, std::string_view>;

std::set<Triple> buildRoutes() {
  std::set<Triple> routes;
  std::string_view text = embedded::intermediate_routes();
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty() || line[0] == '#') continue;
    size_t a = line.find(',');
    size_t b = a == std::string_view::npos ? a : line.find(',', a + 1);
    if (b == std::string_view::npos) Fault("intermediate route table: malformed row");
    // The third field takes the rest of the line, further commas included; a row with fewer than
    // two commas is a fault.
    routes.emplace(line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1));
  }
  return routes;
}

// Read on first use: a request that translates directly never asks.
const std::set<Triple>& routes() {
  static const std::set<Triple> table = buildRoutes();
  return table;
}

}  // namespace

bool generatedIntermediateRoute(std::string_view source, std::string_view intermediate, std::string_view target) {
  // Matches the names exactly as given, so callers normalise them first, as the candidate search
  // does.
  return routes().count(Triple(source, intermediate, target)) > 0;
}

std::size_t generatedIntermediateRouteCount() { return routes().size(); }

std::vector<std::string> IntermediateRouteCandidates(std::string_view source, std::string_view target) {
  std::string src = NormalizeLanguage(source);
  std::string dst = NormalizeLanguage(target);
  std::vector<std::string> out;
  for (const BackendSpec& b : backendRegistry()) {
    if (b.ID == src || b.ID == dst) continue;
    // Keeps an id that the registry lists twice from appearing twice.
    if (std::find(out.begin(), out.end(), b.ID) != out.end()) continue;
    if (generatedIntermediateRoute(src, b.ID, dst)) out.push_back(b.ID);
  }
  return out;
}

}  // namespace qm
