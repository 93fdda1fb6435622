// Free renderers; a class with an inline member and a macro, neither of
// which is a top-level function. Never compiled: the renderer harvest reads it.
#include <string>
#define EMIT(x) \
  x.one("from_a_macro")

namespace fixture {

struct Helper {
  std::string inlineStatement(const Node& node) { return node.one("inside_a_class"); }
};

std::string emitExpression(const Node& node);

std::string emitExpression(const Node& node) {
  /* node.one("in_a_comment") */
  return node.one("left") + node.one("right") + node.Name;  // node.one("after")
}

int countNodes(const Node& node) { return node.many("children"); }

}  // namespace fixture

std::string fixture::projectStmt(const Node& node) {
  return node.relationNodes("flow.next", kNotALiteral) + node.relationNodes(prefix + "x");
}
