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

using Triple = std::tuple<std::string, std::string, std::string>;

std::set<Triple, std::less<>> buildRoutes() {
  std::set<Triple, std::less<>> routes;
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
    routes.emplace(std::string(line.substr(0, a)), std::string(line.substr(a + 1, b - a - 1)),
                   std::string(line.substr(b + 1)));
  }
  return routes;
}

const std::set<Triple, std::less<>> kRoutes = buildRoutes();

}  // namespace

bool generatedIntermediateRoute(std::string_view source, std::string_view intermediate, std::string_view target) {
  return kRoutes.count(Triple(std::string(source), std::string(intermediate), std::string(target))) > 0;
}

std::size_t generatedIntermediateRouteCount() { return kRoutes.size(); }

std::vector<std::string> IntermediateRouteCandidates(std::string_view source, std::string_view target) {
  std::string src = NormalizeLanguage(source);
  std::string dst = NormalizeLanguage(target);
  std::vector<std::string> out;
  for (const BackendSpec& b : backendRegistry()) {
    if (b.ID == src || b.ID == dst) continue;
    if (std::find(out.begin(), out.end(), b.ID) != out.end()) continue;
    if (generatedIntermediateRoute(src, b.ID, dst)) out.push_back(b.ID);
  }
  return out;
}

}  // namespace qm
