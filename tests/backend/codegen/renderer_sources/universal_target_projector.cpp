// Projectors: one returning a document through a pointer receiver, one
// through a value receiver.
struct Projector;

Doc Projector::ProjectUniversal(const Node& n) { return n.many("items"); }

Doc Projector::uastProjectExpression(const Node& n) const noexcept { return Doc(n.Name); }
