// Member renderers of a generator class, an overload pair, a constructor with
// member initializers and a template function.
namespace qm {
namespace {
const char* kBraces = "{ not a brace }";
}  // namespace

class targetGen {
 public:
  std::string uastInlineStatement() { return one("inside_a_class"); }
};

targetGen::targetGen(int depth) : depth_{depth}, name_("gen"), seen_{} { helperExpression(); }

std::string targetGen::uastStatement(const Node& n) {
  if (n.StructuralKind == "IfStmt") return n.one("condition") + n.one(R"(then)");
  return this->target->name + n.firstChild("body", "else");
}

std::string targetGen::uastExpression(const Node& n) const { return n.one("operand") + n.Operation; }

std::string targetGen::uastExpression(const Node& n, int precedence) const {
  return n.oneRelationNode("operand.order") + n.many(u8"wide", std::string("nested"));
}

template <typename T>
std::vector<T> collectExpr(const std::map<int, std::vector<T>>& m) {
  return m.at(0).Name;
}

}  // namespace qm
