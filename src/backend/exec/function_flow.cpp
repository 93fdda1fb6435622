/*
 * Turns the body of a function into a graph of flow nodes and checks it for missing returns and
 * for locals read too early. Expander first numbers the nodes and collects the edges;
 * buildUASTFunctionFlow then spreads the edges over three 0/1 matrices, searches them for
 * reachable and cyclic nodes, and passes the reachable set to the definite-assignment analysis,
 * which depends on it. Flow node indexes (matrix rows) and UAST node ids are different numberings,
 * joined by flow.ids. The analysis entry points run this for top-level functions and turn a failed
 * flow into a record that carries its error text.
 */
#include "backend/exec/function_flow.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "backend/exec/canonical.h"
#include "support/format.h"

namespace qm {

namespace {

// The kind picks the matrix an edge lands in: kAlways goes to A, kWhenTrue to T and kWhenFalse to
// F.
enum EdgeKind : uint8_t { kAlways = 0, kWhenTrue = 1, kWhenFalse = 2 };

// Both ends are flow node indexes, not UAST ids; `from` becomes the matrix row and `to` the
// column.
struct FlowEdge {
  int64_t from;
  int64_t to;
  EdgeKind kind;
};

// The match is exact and case-sensitive. A statement of one of these kinds simply flows on to the
// next one, and the assignment analysis reads its whole subtree, starting at the node itself.
bool isExpressionKind(std::string_view kind) {
  static constexpr std::string_view kinds[] = {
      "slice",    "tuple",     "deref",     "index",      "unary",        "binary",          "member",
      "address",  "literal",   "aggregate", "iteration",  "identifier",   "tuple_result",    "typed_operation",
      "missing_argument"};
  return std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds);
}

// Compares the kind as written, without normalised(), so "SwitchMatchStmt" needs its capitals.
bool isSwitchKind(std::string_view kind) {
  return kind == "switch" || kind == "switchstmt" || kind == "SwitchMatchStmt";
}

// Trims white space at both ends and lowers the case, so " Python " becomes "python". Text of
// nothing but white space gives an empty string. The casts to unsigned char are needed because
// isspace and tolower are undefined for negative values.
std::string normalised(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin]))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1]))) --end;
  std::string out(text.substr(begin, end - begin));
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// One case of a switch: its body and whether it is the default.
struct SwitchCase {
  int64_t body;
  bool is_default;
};

// A pending expansion. `stage` says what the frame waits for; the value the
// last finished frame returned is handed to it in `Expander::result_`.
struct Frame {
  Frame(int64_t id_, int64_t next_, int64_t break_to_, int64_t continue_to_)
      : id(id_), next(next_), break_to(break_to_), continue_to(continue_to_) {}
  // A UAST id, unlike the three targets below it, which are flow node indexes.
  int64_t id;
  // Where control goes after this statement completes. It is known before the statement is
  // expanded because blocks are expanded from the last statement to the first.
  int64_t next;
  // The targets of break and continue, or -1 outside a construct that accepts them. 0 is a valid
  // target: a break from a loop that ends the function goes to the sink.
  int64_t break_to;
  int64_t continue_to;
  // Holds an Expander::Stage; 0 is kStart, so a new frame begins in Start().
  int stage = 0;
  // The flow node made for this frame; it stays -1 for blocks, which get none.
  int64_t self = -1;
  // Blocks: the statements and the entry found so far.
  std::vector<int64_t> statements;
  // In a block, the number of statements still to expand, counting down; in a switch, the index of
  // the next case, counting up.
  std::size_t position = 0;
  int64_t current = 0;
  // Ifs: the true entry and the optional false target.
  int64_t true_entry = 0;
  // Holds the UAST id of the false branch, not a flow node. Empty when the if has no such branch.
  std::optional<int64_t> false_target;
  // Switches.
  std::vector<SwitchCase> cases;
  bool has_default = false;
};

// The expansion of a body into flow nodes and edges, with an explicit stack.
class Expander {
 public:
  Expander(const uastExecutionGraph& g, int64_t function_id, uastFunctionFlow& flow)
      : g_(g), function_id_(function_id), flow_(flow) {}

  // Returns the flow node where execution of `body` starts. The first frame continues to node 0,
  // the sink, so the caller must have put the sink into flow.ids beforehand. An empty body yields
  // entry 0.
  Result<int64_t> Run(int64_t body) {
    stack_.emplace_back(body, 0, -1, -1);
    while (!stack_.empty()) QM_TRY(Step());
    return result_;
  }

  std::vector<FlowEdge>& edges() { return edges_; }

 private:
  enum Stage { kStart, kBlockNext, kBlockReturned, kIfTrueReturned, kIfFalseReturned, kLoopReturned, kSwitchNext,
               kSwitchReturned };

  // Destroys the top frame, so a caller's Frame reference is dead afterwards. The value is the
  // entry node of the finished subtree, which the parent frame picks up on its next step.
  void Finish(int64_t value) {
    result_ = value;
    stack_.pop_back();
  }

  // Growing the stack may move the frames, so the caller's Frame reference must not be used after
  // this. Callers therefore set f.stage first and return right after the call; the arguments are
  // passed by value for the same reason.
  void Call(int64_t id, int64_t next, int64_t break_to, int64_t continue_to) {
    stack_.emplace_back(id, next, break_to, continue_to);
  }

  // Appends to ids and kinds together, keeping them parallel. It runs before any child is
  // expanded, so a loop already has an index its body can jump back to.
  Error NewFlowNode(Frame& f, const std::string& kind) {
    // The count includes the sink, so the body may use as many flow nodes as the graph has decoded
    // nodes, but no more. This also stops an expansion that keeps coming back to the same nodes.
    const int64_t count = static_cast<int64_t>(flow_.ids.size());
    if (count > static_cast<int64_t>(g_.common.size())) {
      return Errorf("function flow expansion exceeded canonical UAST node count (%d)",
                    static_cast<int64_t>(g_.common.size()));
    }
    // With the sink counted, 2048 nodes pass and the next one fails. At that limit each dense
    // square matrix has 4,194,304 cells.
    if (count >= kMaxFunctionFlowNodes) {
      return Errorf("function node %d flow exceeds %d flow nodes", function_id_, kMaxFunctionFlowNodes);
    }
    f.self = count;
    flow_.ids.push_back(f.id);
    flow_.kinds.push_back(kind);
    return {};
  }

  // Advances the top frame by one stage. A frame that needs a child pushes it and returns; when
  // the child has finished, the frame resumes in its "Returned" stage and finds the child's entry
  // in result_.
  Error Step() {
    Frame& f = stack_.back();
    switch (f.stage) {
      case kStart:
        return Start(f);
      case kBlockNext:
        // No statements are left, so the entry of the first one is the entry of the block. An
        // empty block returns its own `next` and so vanishes from the flow.
        if (f.position == 0) {
          Finish(f.current);
          return {};
        }
        // Walks backwards so that the entry of the following statement is known. For two plain
        // statements a; b after which the function ends, b becomes node 1 with an edge to 0, then
        // a becomes node 2 with an edge to 1, and the block returns 2.
        --f.position;
        f.stage = kBlockReturned;
        Call(f.statements[f.position], f.current, f.break_to, f.continue_to);
        return {};
      case kBlockReturned:
        f.current = result_;
        f.stage = kBlockNext;
        return {};
      case kIfTrueReturned:
        f.true_entry = result_;
        if (f.false_target) {
          f.stage = kIfFalseReturned;
          Call(*f.false_target, f.next, f.break_to, f.continue_to);
          return {};
        }
        // Without a false branch the false edge skips straight to the following statement; storing
        // that target in result_ lets the next case build both edges.
        result_ = f.next;
        [[fallthrough]];
      case kIfFalseReturned: {
        edges_.push_back({f.self, f.true_entry, kWhenTrue});
        edges_.push_back({f.self, result_, kWhenFalse});
        Finish(f.self);
        return {};
      }
      // The body returned its entry. If the body is an empty block that entry is the loop node
      // itself, which gives an edge from the node to itself.
      case kLoopReturned:
        edges_.push_back({f.self, result_, kWhenTrue});
        edges_.push_back({f.self, f.next, kWhenFalse});
        Finish(f.self);
        return {};
      case kSwitchNext:
        if (f.position == f.cases.size()) {
          // Without a default, no case may match, so control can also pass the switch by. With a
          // default this edge is left out, and code after the switch is reached only through the
          // cases.
          if (!f.has_default) edges_.push_back({f.self, f.next, kWhenFalse});
          Finish(f.self);
          return {};
        }
        f.stage = kSwitchReturned;
        // Each case body continues to the statement after the switch, not to the next case, so
        // there is no fall-through. A break also goes there, while continue still belongs to the
        // enclosing loop.
        Call(f.cases[f.position].body, f.next, f.next, f.continue_to);
        return {};
      case kSwitchReturned:
        // Default cases get a true edge as well, so a switch with several cases can have several
        // entries in its T row.
        edges_.push_back({f.self, result_, kWhenTrue});
        ++f.position;
        f.stage = kSwitchNext;
        return {};
      default:
        return Error::New("function flow expansion lost its place");
    }
  }

  // Handles the first visit to a node. Simple statements add their edge and finish here; compound
  // ones set a stage and wait for their children. A kind that is not listed fails the whole flow.
  Error Start(Frame& f) {
    const std::string kind(g_.kindOf(f.id));
    if (kind == "block") {
      for (const universalChild& child : g_.many(f.id, "statement")) f.statements.push_back(child.ID);
      f.position = f.statements.size();
      f.current = f.next;
      f.stage = kBlockNext;
      return {};
    }
    QM_TRY(NewFlowNode(f, kind));
    const int64_t id = f.id;
    if (kind == "if") {
      QM_TRY_ASSIGN(std::optional<int64_t> when_true, g_.oneRelationNode(id, "control.true", true));
      QM_TRY_ASSIGN(f.false_target, g_.oneRelationNode(id, "control.false", false));
      f.stage = kIfTrueReturned;
      Call(*when_true, f.next, f.break_to, f.continue_to);
      return {};
    }
    if (kind == "for" || kind == "while") {
      // Set by any loop in the body, even one that turns out to be unreachable.
      flow_.stateMachine = true;
      QM_TRY_ASSIGN(std::optional<int64_t> body, g_.one(id, "body", true));
      f.stage = kLoopReturned;
      // The body runs back to the loop node, break leaves to the statement after the loop, and
      // continue goes to the loop node to test again.
      Call(*body, f.self, f.next, f.self);
      return {};
    }
    if (kind == "break" || kind == "continue") {
      const int64_t target = kind == "break" ? f.break_to : f.continue_to;
      if (target < 0) return Error::New(kind == "break" ? "break outside a loop" : "next outside a loop");
      // The edge ignores f.next, so statements following a break or continue still get flow nodes
      // but no edge from here.
      edges_.push_back({f.self, target, kAlways});
      Finish(f.self);
      return {};
    }
    if (kind == "assign") {
      const universalDecodedCommon* c = g_.decoded(id);
      if (c != nullptr && c->Operation.AssignOp == "<<-") {
        return Error::New("nonlocal assignment requires an environment");
      }
      QM_TRY_ASSIGN(std::optional<int64_t> expression, g_.one(id, "expression", false));
      // The result of the lookup is not needed here; the call is made so that an assignment with
      // neither an expression nor a value fails.
      if (!expression) QM_TRY(g_.one(id, "value", true).error());
      edges_.push_back({f.self, f.next, kAlways});
      Finish(f.self);
      return {};
    }
    // A return adds no edge, not even to the sink. That is what lets an edge path to node 0 stand
    // for falling off the end.
    if (kind == "return") {
      Finish(f.self);
      return {};
    }
    if (kind == "expression" || kind == "call" || isExpressionKind(kind)) {
      edges_.push_back({f.self, f.next, kAlways});
      Finish(f.self);
      return {};
    }
    if (isSwitchKind(kind)) {
      for (const universalChild& child : g_.orderedChildren(id)) {
        const std::string child_kind = normalised(g_.kindOf(child.ID));
        const std::string& role = child.Meta.Role;
        // Children that are neither cases nor defaults by kind or role, such as the value being
        // switched on, are passed over.
        if (child_kind != "switch_case" && child_kind != "switch_default" && role != "case" && role != "branch" &&
            role != "default") {
          continue;
        }
        const bool is_default = role == "default" || child_kind == "default" || child_kind == "default_case" ||
                                child_kind == "switch_default";
        QM_TRY_ASSIGN(std::optional<int64_t> body, g_.one(child.ID, "body", false));
        if (!body) {
          QM_TRY_ASSIGN(body, g_.one(child.ID, "statement", false));
        }
        if (!body) return Errorf("switch case node %d lacks a structured body", child.ID);
        f.cases.push_back({*body, is_default});
        f.has_default = f.has_default || is_default;
      }
      f.position = 0;
      f.stage = kSwitchNext;
      return {};
    }
    return Errorf("function flow does not model UAST kind %q", kind);
  }

  const uastExecutionGraph& g_;
  int64_t function_id_;
  uastFunctionFlow& flow_;
  std::vector<Frame> stack_;
  std::vector<FlowEdge> edges_;
  int64_t result_ = 0;
};

// Tells whether falling off the end is acceptable: for Python in general, otherwise only when the
// declared result is void, an empty tuple, or a tuple holding just void. A missing result type
// counts as not void.
bool implicitVoid(const uastExecutionGraph& g, const universalDecodedCommon& function) {
  if (normalised(g.document->LanguageProfile) == "python") return true;
  const SemanticType* result = function.Type.Result.get();
  if (result == nullptr) return false;
  if (result->Kind == "void") return true;
  if (result->Kind != "tuple") return false;
  return result->Parameters.empty() || (result->Parameters.size() == 1 && result->Parameters[0].Kind == "void");
}

// Flow nodes reachable from `entry` by at least one edge, and the nodes that
// lie on a cycle (strongly connected components of two or more nodes, or a
// node with an edge to itself).
void searchFlow(const std::vector<std::vector<int64_t>>& successors, int64_t entry, std::vector<uint8_t>& reachable,
                std::vector<uint8_t>& on_cycle) {
  const std::size_t n = successors.size();
  reachable.assign(n, 0);
  std::vector<int64_t> stack(successors[static_cast<std::size_t>(entry)].begin(),
                             successors[static_cast<std::size_t>(entry)].end());
  while (!stack.empty()) {
    const int64_t v = stack.back();
    stack.pop_back();
    if (reachable[static_cast<std::size_t>(v)]) continue;
    reachable[static_cast<std::size_t>(v)] = 1;
    for (int64_t w : successors[static_cast<std::size_t>(v)]) {
      if (!reachable[static_cast<std::size_t>(w)]) stack.push_back(w);
    }
  }
  // The entry runs without any edge leading to it, so it is added by hand.
  reachable[static_cast<std::size_t>(entry)] = 1;

  // Tarjan's components, iteratively.
  on_cycle.assign(n, 0);
  std::vector<int64_t> index(n, -1), low(n, 0), component;
  std::vector<uint8_t> on_stack(n, 0);
  // Each item is a node and the position of its next unexplored edge, standing in for a recursive
  // call.
  std::vector<std::pair<int64_t, std::size_t>> work;
  int64_t counter = 0;
  for (std::size_t start = 0; start < n; ++start) {
    if (index[start] >= 0) continue;
    work.push_back({static_cast<int64_t>(start), 0});
    while (!work.empty()) {
      // These names refer into `work`, so they dangle once it grows or shrinks. The edge position
      // is therefore advanced before the push, and the loop restarts right after it.
      auto& [v, next_edge] = work.back();
      const std::size_t vi = static_cast<std::size_t>(v);
      if (next_edge == 0 && index[vi] < 0) {
        index[vi] = low[vi] = counter++;
        component.push_back(v);
        on_stack[vi] = 1;
      }
      if (next_edge < successors[vi].size()) {
        const int64_t w = successors[vi][next_edge++];
        const std::size_t wi = static_cast<std::size_t>(w);
        // A component of one node does not show whether the node loops to itself, so self edges
        // are caught here.
        if (w == v) on_cycle[vi] = 1;
        if (index[wi] < 0) {
          work.push_back({w, 0});
        } else if (on_stack[wi]) {
          low[vi] = std::min(low[vi], index[wi]);
        }
        continue;
      }
      // No node of this component reaches an older one still on the stack, so everything above v
      // on `component` belongs together. For a loop node 1 whose body is node 2, with edges 1 to 2
      // and 2 to 1, both end with low 0 and are popped as one group.
      if (low[vi] == index[vi]) {
        std::vector<int64_t> members;
        int64_t w;
        do {
          w = component.back();
          component.pop_back();
          on_stack[static_cast<std::size_t>(w)] = 0;
          members.push_back(w);
        } while (w != v);
        if (members.size() > 1) {
          for (int64_t m : members) on_cycle[static_cast<std::size_t>(m)] = 1;
        }
      }
      // Copied before the pop because the parent has to take over the lowest index its child could
      // reach, as a recursive call would do on return.
      const int64_t finished_low = low[vi];
      work.pop_back();
      if (!work.empty()) {
        const std::size_t parent = static_cast<std::size_t>(work.back().first);
        low[parent] = std::min(low[parent], finished_low);
      }
    }
  }
}

// Rows of bits, one row per flow node, `words` 64-bit words per row.
class BitRows {
 public:
  BitRows(std::size_t rows, std::size_t bits, bool fill)
      : words_((bits + 63) / 64), bits_(bits), data_(rows * words_, fill ? ~uint64_t{0} : 0) {
    if (fill) ClearTail();
  }
  uint64_t* row(std::size_t r) { return data_.data() + r * words_; }
  const uint64_t* row(std::size_t r) const { return data_.data() + r * words_; }
  bool test(std::size_t r, std::size_t k) const { return (row(r)[k / 64] >> (k % 64)) & 1; }
  void set(std::size_t r, std::size_t k) { row(r)[k / 64] |= uint64_t{1} << (k % 64); }
  std::size_t words() const { return words_; }

  // Expands the bits to doubles, row by row, with one column per bit; unused bits in the last word
  // are not copied.
  matrixir::Matrix Dense(std::size_t rows) const {
    matrixir::Matrix m = matrixir::NewMatrix(static_cast<int64_t>(rows), static_cast<int64_t>(bits_));
    std::vector<double>& cells = m.Data.Mutable();
    for (std::size_t r = 0; r < rows; ++r) {
      for (std::size_t k = 0; k < bits_; ++k) {
        if (test(r, k)) cells[r * bits_ + k] = 1;
      }
    }
    return m;
  }

 private:
  // Zeroes the bits past the last column in each row. With 70 columns a row has 2 words, and the
  // mask 63 keeps the 6 used bits of the second.
  void ClearTail() {
    if (bits_ % 64 == 0 || words_ == 0) return;
    const uint64_t mask = (uint64_t{1} << (bits_ % 64)) - 1;
    for (std::size_t r = 0; r * words_ < data_.size(); ++r) data_[r * words_ + words_ - 1] &= mask;
  }
  // Must stay declared before data_, whose size is computed from it during construction.
  std::size_t words_;
  std::size_t bits_;
  std::vector<uint64_t> data_;
};

// Computes for each reachable node the locals that are assigned on every path to it, and fails on
// the first read of one that is not. Slots are columns: parameters plus the names of assignments
// with a nonzero scope, sorted and without duplicates. `defined` describes the state before the
// node runs, so x = x + 1 needs an earlier x.
Error analyzeDefiniteAssignments(uastFunctionFlow& flow, int64_t function_id, const std::vector<FlowEdge>& edges,
                                 const std::vector<uint8_t>& reachable) {
  const uastExecutionGraph& g = *flow.graph;
  const std::size_t n = flow.ids.size();
  std::vector<std::string> names;
  std::vector<std::string> parameters;
  for (const universalChild& child : g.many(function_id, "parameter")) {
    const universalDecodedCommon* c = g.decoded(child.ID);
    parameters.push_back(c == nullptr ? std::string() : c->Name);
    names.push_back(parameters.back());
  }
  for (std::size_t j = 1; j < n; ++j) {
    if (flow.kinds[j] != "assign") continue;
    const universalDecodedCommon* c = g.decoded(flow.ids[j]);
    if (c != nullptr && c->Scope != 0) names.push_back(c->Name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  flow.slots = names;
  const std::size_t s = names.size();
  std::unordered_map<std::string, std::size_t> slot;
  for (std::size_t k = 0; k < s; ++k) slot.emplace(names[k], k);

  // `defined` starts full and the loop below only clears bits. Starting it empty would make a loop
  // node lose names because its own body had not been computed yet. Rows of unreachable nodes are
  // never visited and stay full in the result.
  BitRows reads(n, s, false), writes(n, s, false), defined(n, s, true);
  std::vector<uint64_t> seed((s + 63) / 64, 0);
  flow.initial = matrixir::Vector(s);
  for (const std::string& name : parameters) {
    // Cannot miss, since the parameter names were added to `names` above.
    const std::size_t k = slot.at(name);
    seed[k / 64] |= uint64_t{1} << (k % 64);
    flow.initial.Set(k, 1);
  }

  // Marks every local identifier read under `root`, walking with a stack.
  std::vector<int64_t> walk;
  auto read = [&](std::size_t j, std::optional<int64_t> root) {
    if (!root) return;
    walk.assign(1, *root);
    while (!walk.empty()) {
      const int64_t id = walk.back();
      walk.pop_back();
      const universalDecodedCommon* c = g.decoded(id);
      if (c != nullptr && c->Kind == "identifier" && c->Scope != 0) {
        auto it = slot.find(c->Name);
        if (it != slot.end()) reads.set(j, it->second);
      }
      auto children = g.children.find(id);
      if (children == g.children.end()) continue;
      for (const auto& [role, list] : children->second) {
        for (const universalChild& child : list) walk.push_back(child.ID);
      }
    }
  };
  // A failed lookup counts as an absent child here, so it adds no reads and raises no error.
  auto single = [&](int64_t id, std::string_view role) -> std::optional<int64_t> {
    auto child = g.one(id, role, false);
    return child.ok() ? *child : std::nullopt;
  };
  for (std::size_t j = 1; j < n; ++j) {
    const int64_t id = flow.ids[j];
    const std::string& kind = flow.kinds[j];
    if (kind == "if" || kind == "while") {
      read(j, single(id, "condition"));
    } else if (kind == "for") {
      read(j, single(id, "sequence"));
    } else if (kind == "assign") {
      std::optional<int64_t> value = single(id, "expression");
      // Reads the same child the expansion insisted on: the expression if there is one, else the
      // value.
      read(j, value ? value : single(id, "value"));
      const universalDecodedCommon* c = g.decoded(id);
      if (c != nullptr) {
        auto it = slot.find(c->Name);
        if (it != slot.end()) writes.set(j, it->second);
      }
    } else if (kind == "return" || kind == "expression") {
      read(j, single(id, "expression"));
    } else if (isExpressionKind(kind)) {
      read(j, id);
    }
  }

  std::vector<std::vector<int64_t>> predecessors(n);
  for (const FlowEdge& e : edges) {
    // Edges out of unreachable nodes are dropped, so dead code does not take part in a join.
    if (reachable[static_cast<std::size_t>(e.from)]) predecessors[static_cast<std::size_t>(e.to)].push_back(e.from);
  }
  for (auto& list : predecessors) std::sort(list.begin(), list.end());
  const std::size_t words = defined.words();
  std::vector<uint64_t> v(words);
  const uint64_t tail_mask = s % 64 == 0 ? ~uint64_t{0} : (uint64_t{1} << (s % 64)) - 1;
  // Repeats until no row changes, which must happen because bits are only ever cleared. Without
  // slots there are no words, and the loop must not run, since words - 1 would wrap around.
  for (bool changed = true; changed && words > 0;) {
    changed = false;
    for (std::size_t j = 0; j < n; ++j) {
      if (!reachable[j]) continue;
      for (std::size_t w = 0; w < words; ++w) {
        // The entry starts from the parameters alone; any other node starts full and is narrowed
        // by its predecessors. An entry that is also a loop target is narrowed by both.
        v[w] = static_cast<int64_t>(j) == flow.entry ? seed[w] : ~uint64_t{0};
      }
      v[words - 1] &= tail_mask;
      for (int64_t p : predecessors[j]) {
        const uint64_t* d = defined.row(static_cast<std::size_t>(p));
        const uint64_t* wr = writes.row(static_cast<std::size_t>(p));
        // A name survives only if each predecessor had it or writes it. In if (c) x = 1; return x
        // with parameter c, the return is node 1, the if node 2 and the assignment node 3. Node 3
        // passes on {c, x} but node 2 only {c}, so node 1 keeps {c} and its read of x is refused.
        for (std::size_t w = 0; w < words; ++w) v[w] &= d[w] | wr[w];
      }
      uint64_t* row = defined.row(j);
      for (std::size_t w = 0; w < words; ++w) {
        if (row[w] != v[w]) {
          row[w] = v[w];
          changed = true;
        }
      }
    }
  }
  for (std::size_t j = 0; j < n; ++j) {
    if (!reachable[j]) continue;
    for (std::size_t k = 0; k < s; ++k) {
      // Nodes are tried in index order and names in byte order, so the same flow reports the same
      // name each time. Reads in unreachable code are not checked.
      if (reads.test(j, k) && !defined.test(j, k)) {
        return Errorf("function flow reads local %s before definite assignment", names[k]);
      }
    }
  }
  flow.reads = reads.Dense(n);
  flow.writes = writes.Dense(n);
  flow.defined = defined.Dense(n);
  return {};
}

// Leaves the remaining fields at their defaults, so a failed function contributes no partial flow.
FunctionFlowEvidence failedRecord(const std::string& name, const Error& err) {
  FunctionFlowEvidence record;
  record.Name = name;
  record.Error = err.Text();
  return record;
}

}  // namespace

// The order matters: the sink is added before the expansion, and reachability is found before both
// checks that use it. The fall-through check comes first, so a function that fails both reports
// only the missing return.
Result<uastFunctionFlow> buildUASTFunctionFlow(const uastExecutionGraph* graph, int64_t function_id) {
  if (graph == nullptr || graph->kindOf(function_id) != "function") return Error::New("missing UAST function node");
  const uastExecutionGraph& g = *graph;
  auto body = g.one(function_id, "body", true);
  if (!body.ok() || !*body) return Errorf("function node %d lacks body", function_id);
  const universalDecodedCommon& function = *g.decoded(function_id);

  uastFunctionFlow flow;
  flow.graph = graph;
  flow.implicitVoidReturn = implicitVoid(g, function);
  flow.ids.push_back(-1);
  flow.kinds.push_back("entry");
  Expander expander(g, function_id, flow);
  QM_TRY_ASSIGN(flow.entry, expander.Run(**body));

  const std::size_t n = flow.ids.size();
  const int64_t size = static_cast<int64_t>(n);
  flow.A = matrixir::NewMatrix(size, size);
  flow.T = matrixir::NewMatrix(size, size);
  flow.F = matrixir::NewMatrix(size, size);
  std::vector<std::vector<int64_t>> successors(n);
  for (const FlowEdge& e : expander.edges()) {
    matrixir::Matrix& m = e.kind == kAlways ? flow.A : e.kind == kWhenTrue ? flow.T : flow.F;
    m.Set(e.from, e.to, 1);
    successors[static_cast<std::size_t>(e.from)].push_back(e.to);
  }
  // Two edges may join the same nodes, for example when both branches of an if are empty. The
  // matrices absorb this because the cell is just set to 1 again; the lists need the duplicates
  // removed.
  for (auto& list : successors) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  std::vector<uint8_t> reachable, on_cycle;
  searchFlow(successors, flow.entry, reachable, on_cycle);
  flow.reachable = matrixir::Vector(std::vector<double>(reachable.begin(), reachable.end()));
  // Node 0 is reachable when some path gets past the last statement. Conditions are not evaluated,
  // so while (true) { return 1 } still has a false edge to the sink and fails unless the function
  // is void.
  if (reachable[0] != 0 && !flow.implicitVoidReturn) {
    const std::string result_kind = function.Type.Result ? function.Type.Result->Kind : std::string("<missing>");
    return Errorf("function node %d (%s) has a path without explicit return (result kind=%q)", function_id,
                  function.Name, result_kind);
  }
  flow.cycles = matrixir::Vector(std::vector<double>(on_cycle.begin(), on_cycle.end()));
  QM_TRY(analyzeDefiniteAssignments(flow, function_id, expander.edges(), reachable));
  return flow;
}

// Copies the results and leaves out the borrowed graph pointer, so the record can outlive the
// graph. The sink appears as "uast:-1:entry"; `entry` tells where execution starts.
FunctionFlowEvidence uastFunctionFlow::evidence(const std::string& name) const {
  FunctionFlowEvidence record;
  record.Name = name;
  record.Entry = entry;
  record.Nodes.reserve(ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) record.Nodes.push_back(Sprintf("uast:%d:%s", ids[i], kinds[i]));
  record.Always = A;
  record.WhenTrue = T;
  record.WhenFalse = F;
  record.Reachable = reachable;
  record.Cycles = cycles;
  record.StateMachine = stateMachine;
  record.Slots = slots;
  record.Reads = reads;
  record.Writes = writes;
  record.Defined = defined;
  record.Initial = initial;
  return record;
}

// Expects exactly one 1 in the row. A second entry, or a value other than 0 and 1, is
// non-deterministic; an empty row, such as that of a return node, is a missing edge.
Result<int64_t> flowSuccessor(const matrixir::Matrix& m, int64_t node) {
  if (node < 0 || node >= m.Rows) return Errorf("flow node %d outside a flow of %d nodes", node, m.Rows);
  std::optional<int64_t> next;
  for (int64_t column = 0; column < m.Cols; ++column) {
    const double value = m.At(node, column);
    if (value == 0) continue;
    if (value != 1 || next) return Errorf("non-deterministic flow row %d", node);
    next = column;
  }
  if (!next) return Errorf("missing flow edge at %d", node);
  return *next;
}

// Looks only at the direct statements of the root, so nested functions get no record of their own.
// An error while looking up the assigned value ends the whole call, whereas a flow that cannot be
// built costs just that function its details.
Result<std::vector<FunctionFlowEvidence>> analyzeGraphFunctionFlows(const uastExecutionGraph& graph) {
  std::vector<FunctionFlowEvidence> records;
  for (const universalChild& statement : graph.many(graph.root, "statement")) {
    const universalDecodedCommon* c = graph.decoded(statement.ID);
    if (c == nullptr) continue;
    std::optional<int64_t> function;
    if (c->Kind == "assign") {
      QM_TRY_ASSIGN(std::optional<int64_t> value, graph.one(statement.ID, "expression", false));
      if (!value) {
        QM_TRY_ASSIGN(value, graph.one(statement.ID, "value", false));
      }
      // The record is named after the assignment, while the flow is built from the function node
      // it assigns.
      if (value && graph.kindOf(*value) == "function") function = value;
    } else if (c->Kind == "function" && !c->Name.empty()) {
      function = statement.ID;
    }
    if (!function) continue;
    auto flow = buildUASTFunctionFlow(&graph, *function);
    records.push_back(flow.ok() ? flow->evidence(c->Name) : failedRecord(c->Name, flow.error()));
  }
  return records;
}

// The graph lives only for this call; the returned records hold copies and do not point into it.
Result<std::vector<FunctionFlowEvidence>> AnalyzeSemanticFunctionFlows(SemanticProgram* program,
                                                                       const ExecutionGraphServices& services) {
  if (program == nullptr) return Error::New("missing semantic program");
  QM_TRY_ASSIGN(UniversalASTDocument * document, canonicalUniversalAST(program));
  QM_TRY_ASSIGN(std::unique_ptr<uastExecutionGraph> graph, newUASTExecutionGraph(document, services));
  return analyzeGraphFunctionFlows(*graph);
}

Result<std::vector<FunctionFlowEvidence>> AnalyzeSemanticFunctionFlows(SemanticProgram* program) {
  return AnalyzeSemanticFunctionFlows(program, defaultExecutionGraphServices());
}

}  // namespace qm
