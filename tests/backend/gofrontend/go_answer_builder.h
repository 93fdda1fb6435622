// Hand-made helper answers for the tests of the native Go frontend: nodes
// placed by byte range in a source text (positions, lines and columns are
// worked out from it), children attached by field, checker records, objects
// and types appended by hand.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backend/gofrontend/go_answer.h"

namespace qm::testutil {

class GoAnswerBuilder {
 public:
  // `file` is the name positions carry ("" for none); `source` the text the
  // byte ranges point into.
  GoAnswerBuilder(std::string file, std::string source) : source_(std::move(source)) {
    answer.position_files.push_back(std::move(file));
  }

  // A node over [from, to) of the source; `parent` kNoId for a root. The
  // child is attached under `field`: appended to the list when `list`.
  gofront::NodeId Add(gofront::GoAst kind, gofront::NodeId parent, const std::string& field, bool list, int64_t from,
                      int64_t to) {
    gofront::GoNode n;
    n.kind = kind;
    n.type = std::string(gofront::GoAstName(kind));
    n.pos = from + 1;
    n.end = to + 1;
    n.start = At(from);
    n.stop = At(to);
    n.parent = parent;
    const auto id = static_cast<gofront::NodeId>(answer.nodes.size());
    answer.nodes.push_back(std::move(n));
    if (parent != gofront::kNoId) {
      gofront::GoNode& p = answer.nodes[static_cast<size_t>(parent)];
      if (list) {
        auto it = p.lists.begin();
        while (it != p.lists.end() && it->first != field) ++it;
        if (it == p.lists.end()) {
          p.lists.emplace_back(field, std::vector<gofront::NodeId>{});
          it = p.lists.end() - 1;
        }
        it->second.push_back(id);
      } else {
        p.fields.emplace_back(field, id);
      }
    }
    return id;
  }

  // A node over the first occurrence of `text` at or after `from`.
  gofront::NodeId AddText(gofront::GoAst kind, gofront::NodeId parent, const std::string& field, bool list,
                          std::string_view text, int64_t from = 0) {
    const auto at = static_cast<int64_t>(source_.find(text, static_cast<size_t>(from)));
    return Add(kind, parent, field, list, at, at + static_cast<int64_t>(text.size()));
  }

  void Token(gofront::NodeId id, std::string field, std::string value) {
    answer.nodes[static_cast<size_t>(id)].tokens.emplace_back(std::move(field), std::move(value));
  }
  void Text(gofront::NodeId id, std::string field, std::string value) {
    answer.nodes[static_cast<size_t>(id)].texts.emplace_back(std::move(field), std::move(value));
  }

  gofront::GoPosition At(int64_t offset) const {
    gofront::GoPosition p;
    p.file = 0;
    p.offset = offset;
    p.line = 1;
    p.column = 1;
    for (int64_t i = 0; i < offset && i < static_cast<int64_t>(source_.size()); ++i) {
      if (source_[static_cast<size_t>(i)] == '\n') {
        ++p.line;
        p.column = 1;
      } else {
        ++p.column;
      }
    }
    return p;
  }

  // Fills the per-node tables of the checker's records from its lists.
  void IndexInfo() {
    gofront::GoInfo& info = answer.info;
    const size_t n = answer.nodes.size();
    info.types_by_node.assign(n, gofront::kNoId);
    info.def_by_node.assign(n, gofront::kNoId);
    info.use_by_node.assign(n, gofront::kNoId);
    info.selection_by_node.assign(n, gofront::kNoId);
    info.implicit_by_node.assign(n, gofront::kNoId);
    for (size_t i = 0; i < info.types.size(); ++i) info.types_by_node[info.types[i].node] = static_cast<int32_t>(i);
    for (auto [node, object] : info.defs) info.def_by_node[node] = object;
    for (auto [node, object] : info.uses) info.use_by_node[node] = object;
    for (size_t i = 0; i < info.selections.size(); ++i) {
      info.selection_by_node[info.selections[i].node] = static_cast<int32_t>(i);
    }
    for (auto [node, object] : info.implicits) info.implicit_by_node[node] = object;
  }

  gofront::GoAnswer answer;

 private:
  std::string source_;
};

}  // namespace qm::testutil
