// A target table member and operators, which are not renderers.
std::string targetNames();

std::string Target::emitPrelude() const { return ""; }

bool operator==(const Target& a, const Target& b) { return a.Name == b.Name; }
