/*
 * Builds the statement tree of a program by recursive descent over tokens that are read on demand.
 * parseWithFactSink() checks the size and lexes the text once for errors; then program() reads it
 * again, looping over statement(), which calls expression(), while function bodies lead from
 * expressions back to blocks. Subtrees travel upwards as a node with its depth, so a parent finds
 * its own depth without walking its children. Tree depth, node count and the parser's own
 * recursion are each bounded, and the first error ends the parse.
 */
#include "eval/parser.h"

#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "eval/lexer.h"
#include "support/fault.h"
#include "support/format.h"
#include "support/unicode.h"

namespace qm::eval {
namespace {

// Binary operator precedence; higher binds tighter.
const std::unordered_map<std::string_view, int>& prec() {
  // The ranks matter relative to each other and to the 9 that prefix() passes for unary operators.
  // Operators not listed, such as "<-", "->" and "=", end an expression and stay unread for its
  // caller.
  static const std::unordered_map<std::string_view, int> table = {
      {"~", 1},  {"||", 2},  {"|", 2},    {"&&", 3}, {"&", 3},  {"==", 4}, {"!=", 4}, {"<", 4},   {"<=", 4},
      {">", 4},  {">=", 4},  {"%in%", 4}, {"<<", 5}, {">>", 5}, {"+", 6},  {"-", 6},  {"*", 7},   {"/", 7},
      {"%%", 7}, {"%/%", 7}, {":", 8},    {"^", 9},  {"**", 9}, {"$", 10}, {"@", 10}, {"::", 11}, {":::", 11}};
  return table;
}

// A node under construction together with the depth of its subtree.
template <class P>
struct Built {
  P node;
  int depth = 0;
};
using BuiltExpr = Built<ExprPtr>;
using BuiltStmt = Built<StmtPtr>;

class parser {
 public:
  // `source` has been lexed without an error already.
  parser(std::string_view source, FrontendFactSink* sink) : lex_(source), sink_(sink) { cur_ = pull(); }

  Result<std::unique_ptr<BlockStmt>> program() {
    auto block = std::make_unique<BlockStmt>();
    skipSep();
    while (cur().kind != tokEOF) {
      QM_TRY_ASSIGN(BuiltStmt s, statement());
      // The root block is a level too, hence the + 1. This is also the last check for statements
      // such as `repeat` and `return`, which hand back their depth unchecked.
      QM_TRY(checkDepth(s.depth + 1));
      block->List.push_back(std::move(s.node));
      skipSep();
    }
    return block;
  }

 private:
  // The tokens are read as the parser goes: only the current one and the
  // one after it are held.
  token pull() {
    Result<token> t = lex_.next();
    // parseWithFactSink() has already run the same text through a lexer, so a failure here means a
    // broken precondition, not a mistake in the program being parsed.
    if (!t.ok()) Fault("eval parser: lexing failed after the source was checked");
    return *t;
  }
  const token& cur() const { return cur_; }
  token next() {
    token tok = cur_;
    advance();
    return tok;
  }
  void advance() {
    if (cur_.kind == tokEOF) return;
    if (ahead_) {
      cur_ = *ahead_;
      ahead_.reset();
    } else {
      cur_ = pull();
    }
  }
  void skipSep() {
    while (cur().kind == tokSemicolon) advance();
  }
  bool is(tokenKind kind, std::string_view text = {}) const {
    return cur().kind == kind && (text.empty() || cur().text == text);
  }
  bool accept(tokenKind kind, std::string_view text = {}) {
    if (!is(kind, text)) return false;
    advance();
    return true;
  }
  Result<token> expect(tokenKind kind, std::string_view text = {}) {
    if (is(kind, text)) return next();
    return Errorf("expected %q near %q", text, cur().text);
  }
  bool peekIs(tokenKind kind, std::string_view text) {
    // Nothing is pulled past the end token. Otherwise the pulled token stays in ahead_ until the
    // next advance(), so repeated peeks read the lexer once.
    if (cur_.kind == tokEOF) return false;
    if (!ahead_) ahead_ = pull();
    return ahead_->kind == kind && ahead_->text == text;
  }

  // Counts one more node of the tree; past the bound the parse fails.
  Error countNode() {
    if (++nodes_ > kMaxTreeNodes) {
      return Errorf("embedded R program: more than %d syntax tree nodes", kMaxTreeNodes);
    }
    return {};
  }

  static Error checkDepth(int depth) {
    if (depth > kMaxTreeDepth) {
      return Errorf("program nested too deeply: more than %d levels", kMaxTreeDepth);
    }
    return {};
  }

  // Parses statements up to "}" (the "{" already consumed).
  Result<BuiltStmt> blockAfterOpen() {
    auto block = std::make_unique<BlockStmt>();
    // An empty block has depth 1. `{ x }` has depth 3: the name is 1, its expression statement 2
    // and the block 3.
    int depth = 1;
    skipSep();
    while (cur().kind != tokEOF && cur().kind != tokRBrace) {
      QM_TRY_ASSIGN(BuiltStmt s, statement());
      depth = std::max(depth, s.depth + 1);
      QM_TRY(checkDepth(depth));
      block->List.push_back(std::move(s.node));
      skipSep();
    }
    QM_TRY(expect(tokRBrace).error());
    return BuiltStmt{std::move(block), depth};
  }

  Result<BuiltStmt> statement() {
    QM_TRY(countNode());
    // nesting_ counts the active calls of statement() and expression() and so bounds the parser's
    // own stack. Tree depth cannot do that, since it is known only when a subtree is complete and
    // parentheses add none to it. A statement and its expression take two levels, so 998
    // parentheses around a name pass and 999 fail.
    if (++nesting_ > kMaxTreeDepth) {
      --nesting_;
      return checkDepth(nesting_ + 1);
    }
    Result<BuiltStmt> r = statementInner();
    --nesting_;
    return r;
  }

  Result<BuiltStmt> statementInner() {
    const token tok = cur();
    if (tok.kind == tokLBrace) {
      advance();
      return blockAfterOpen();
    }
    // These words arrive as plain identifiers and are tested before assignment, so none of them
    // can be the name on the left of `<-`.
    if (tok.kind == tokIdent) {
      if (tok.text == "if") return parseIf();
      if (tok.text == "for") return parseFor();
      if (tok.text == "while") return parseWhile();
      if (tok.text == "next") {
        advance();
        return BuiltStmt{std::make_unique<NextStmt>(), 1};
      }
      if (tok.text == "break") {
        advance();
        return BuiltStmt{std::make_unique<BreakStmt>(), 1};
      }
      if (tok.text == "repeat") {
        advance();
        QM_TRY_ASSIGN(BuiltStmt body, statement());
        auto s = std::make_unique<RepeatStmt>();
        s->Body = std::move(body.node);
        return BuiltStmt{std::move(s), body.depth + 1};
      }
      if (tok.text == "return") {
        advance();
        BuiltExpr x;
        if (accept(tokLParen)) {
          QM_TRY_ASSIGN(x, expression(0));
          QM_TRY(expect(tokRParen).error());
        } else {
          QM_TRY_ASSIGN(x, expression(0));
        }
        return BuiltStmt{std::make_unique<ReturnStmt>(std::move(x.node)), x.depth + 1};
      }
      // One token of lookahead tells `x <- 1` from an expression that starts with `x`. The peek
      // leaves cur_ in place, so the two next() calls below take the name and then the operator.
      if (peekIs(tokOp, "<-") || peekIs(tokOp, "<<-") || peekIs(tokOp, "=")) {
        std::string name(next().text);
        std::string op(next().text);
        QM_TRY_ASSIGN(BuiltExpr value, expression(0));
        return BuiltStmt{std::make_unique<AssignStmt>(std::move(name), std::move(op), std::move(value.node)),
                         value.depth + 1};
      }
    }
    QM_TRY_ASSIGN(BuiltExpr x, expression(0));
    if (is(tokOp, "->") || is(tokOp, "->>")) {
      std::string op(next().text);
      QM_TRY_ASSIGN(token name, expect(tokIdent));
      return BuiltStmt{std::make_unique<AssignStmt>(std::string(name.text), std::move(op), std::move(x.node)),
                       x.depth + 1};
    }
    return BuiltStmt{std::make_unique<ExprStmt>(std::move(x.node)), x.depth + 1};
  }

  Result<BuiltStmt> parseIf() {
    advance();
    QM_TRY(expect(tokLParen).error());
    QM_TRY_ASSIGN(BuiltExpr cond, expression(0));
    QM_TRY(expect(tokRParen).error());
    skipSep();
    QM_TRY_ASSIGN(BuiltStmt then, statement());
    // Separators before `else` are skipped, so `if (a) b; else c` is one statement. When no `else`
    // follows, dropping them does no harm because statements need none between them.
    skipSep();
    auto s = std::make_unique<IfStmt>();
    int depth = std::max(cond.depth, then.depth);
    s->Cond = std::move(cond.node);
    s->Then = std::move(then.node);
    // An inner `if` looks for its `else` before it returns, so in `if (a) if (b) c else d` the
    // `else` belongs to the inner one.
    if (is(tokIdent, "else")) {
      advance();
      skipSep();
      QM_TRY_ASSIGN(BuiltStmt otherwise, statement());
      depth = std::max(depth, otherwise.depth);
      s->Else = std::move(otherwise.node);
    }
    QM_TRY(checkDepth(depth + 1));
    return BuiltStmt{std::move(s), depth + 1};
  }

  Result<BuiltStmt> parseWhile() {
    advance();
    QM_TRY(expect(tokLParen).error());
    QM_TRY_ASSIGN(BuiltExpr cond, expression(0));
    QM_TRY(expect(tokRParen).error());
    skipSep();
    QM_TRY_ASSIGN(BuiltStmt body, statement());
    auto s = std::make_unique<WhileStmt>();
    int depth = std::max(cond.depth, body.depth) + 1;
    QM_TRY(checkDepth(depth));
    s->Cond = std::move(cond.node);
    s->Body = std::move(body.node);
    return BuiltStmt{std::move(s), depth};
  }

  Result<BuiltStmt> parseFor() {
    advance();
    QM_TRY(expect(tokLParen).error());
    QM_TRY_ASSIGN(token var, expect(tokIdent));
    if (!is(tokIdent, "in")) return Error::New("expected in in for");
    advance();
    QM_TRY_ASSIGN(BuiltExpr seq, expression(0));
    QM_TRY(expect(tokRParen).error());
    skipSep();
    QM_TRY_ASSIGN(BuiltStmt body, statement());
    auto s = std::make_unique<ForStmt>();
    int depth = std::max(seq.depth, body.depth) + 1;
    QM_TRY(checkDepth(depth));
    s->Name = std::string(var.text);
    s->Seq = std::move(seq.node);
    s->Body = std::move(body.node);
    return BuiltStmt{std::move(s), depth};
  }

  // Reads on while binary operators have precedence `min` or higher; a looser one stays the
  // current token for the caller. A `min` of 0 admits the whole table.
  Result<BuiltExpr> expression(int min) {
    if (++nesting_ > kMaxTreeDepth) {
      --nesting_;
      return checkDepth(nesting_ + 1);
    }
    Result<BuiltExpr> r = expressionInner(min);
    --nesting_;
    return r;
  }

  Result<BuiltExpr> expressionInner(int min) {
    QM_TRY_ASSIGN(BuiltExpr left, prefix());
    for (;;) {
      const token tok = cur();
      // Calls and indexing ignore `min` and attach to the operand just read, so in `a + f(x)` the
      // call is part of the right operand. The loop lets them follow one another, as in
      // `f(x)[1](y)`.
      if (tok.kind == tokLParen) {
        QM_TRY(countNode());
        auto call = std::make_unique<CallExpr>();
        int depth = left.depth;
        QM_TRY_ASSIGN(int argDepth, args(tokRParen, call->Args));
        depth = std::max(depth, argDepth) + 1;
        QM_TRY(checkDepth(depth));
        call->Fun = std::move(left.node);
        left = BuiltExpr{std::move(call), depth};
        continue;
      }
      if (tok.kind == tokLBracket) {
        advance();
        QM_TRY(countNode());
        auto index = std::make_unique<IndexExpr>();
        // Double brackets arrive as two tokens. No expression can start with `[`, so a second one
        // right here can only mean double indexing, which then needs two closing brackets.
        if (accept(tokLBracket)) index->Double = true;
        QM_TRY_ASSIGN(int argDepth, argsNoOpen(tokRBracket, index->Args));
        if (index->Double) QM_TRY(expect(tokRBracket).error());
        int depth = std::max(left.depth, argDepth) + 1;
        QM_TRY(checkDepth(depth));
        index->X = std::move(left.node);
        left = BuiltExpr{std::move(index), depth};
        continue;
      }
      if (tok.kind == tokOp) {
        auto it = prec().find(tok.text);
        if (it != prec().end() && it->second >= min) {
          int p = it->second;
          std::string op(next().text);
          bool rightAssoc = op == "^" || op == "**";
          QM_TRY(countNode());
          // With p + 1 the right operand stops before an operator of equal rank: `a - b - c` reads
          // `b` with minimum 7, leaves the second `-` (6) to this loop and gives `(a - b) - c`.
          // With p it is taken in: `2 ^ 3 ^ 2` becomes `2 ^ (3 ^ 2)`.
          QM_TRY_ASSIGN(BuiltExpr right, expression(rightAssoc ? p : p + 1));
          int depth = std::max(left.depth, right.depth) + 1;
          // A left-associative chain deepens the tree by one level per operator without nesting
          // any calls, so nesting_ does not notice it and the depth is checked here.
          QM_TRY(checkDepth(depth));
          left = BuiltExpr{std::make_unique<BinaryExpr>(std::move(op), std::move(left.node), std::move(right.node)),
                           depth};
          continue;
        }
      }
      return left;
    }
  }

  Result<BuiltExpr> prefix() {
    QM_TRY(countNode());
    const token tok = cur();
    switch (tok.kind) {
      case tokOp:
        if (tok.text == "+" || tok.text == "-" || tok.text == "!" || tok.text == "~") {
          std::string op(next().text);
          // Minimum 9 admits `^` and tighter operators into the operand: `-a^b` is `-(a^b)`, while
          // `-1:3` is `(-1):3` because `:` has rank 8.
          QM_TRY_ASSIGN(BuiltExpr x, expression(9));
          return BuiltExpr{std::make_unique<UnaryExpr>(std::move(op), std::move(x.node)), x.depth + 1};
        }
        break;
      case tokNumber: {
        token t = next();
        return BuiltExpr{std::make_unique<LiteralExpr>("number", std::string(t.text)), 1};
      }
      case tokString: {
        token t = next();
        return BuiltExpr{std::make_unique<LiteralExpr>("string", std::string(t.text)), 1};
      }
      case tokIdent:
        if (tok.text == "function") {
          advance();
          return functionExpr();
        }
        return BuiltExpr{std::make_unique<IdentExpr>(std::string(next().text)), 1};
      case tokLParen: {
        advance();
        QM_TRY_ASSIGN(BuiltExpr inner, expression(0));
        QM_TRY(expect(tokRParen).error());
        // No node is made for parentheses; they only shape the tree, and the depth stays that of
        // the inner expression.
        return inner;
      }
      default: break;
    }
    return Errorf("expected expression near %q", tok.text);
  }

  Result<BuiltExpr> functionExpr() {
    QM_TRY(expect(tokLParen).error());
    auto fn = std::make_unique<FunctionExpr>();
    int depth = 1;
    if (!accept(tokRParen)) {
      for (;;) {
        QM_TRY_ASSIGN(token name, expect(tokIdent));
        Param param;
        param.Name = std::string(name.text);
        if (accept(tokOp, "=")) {
          QM_TRY_ASSIGN(BuiltExpr def, expression(0));
          depth = std::max(depth, def.depth);
          param.Default = std::move(def.node);
        }
        fn->Params.push_back(std::move(param));
        if (accept(tokRParen)) break;
        QM_TRY(expect(tokComma).error());
      }
    }
    skipSep();
    if (!accept(tokLBrace)) return Error::New("function body must be a block");
    QM_TRY_ASSIGN(BuiltStmt body, blockAfterOpen());
    depth = std::max(depth, body.depth) + 1;
    QM_TRY(checkDepth(depth));
    // The cast holds because blockAfterOpen() makes no other node than a BlockStmt. Ownership
    // passes straight from release() to reset().
    fn->Body.reset(static_cast<BlockStmt*>(body.node.release()));
    return BuiltExpr{std::move(fn), depth};
  }

  // Advances over the opening bracket, then reads the arguments.
  Result<int> args(tokenKind close, std::vector<Arg>& out) {
    advance();
    return argsNoOpen(close, out);
  }

  // Returns the greatest depth among the values, 0 when there are none. Empty positions are stored
  // as Missing entries so that the others keep their place: `x[, 1]` and `x[1, ]` both give two
  // arguments, and `f()` gives none.
  Result<int> argsNoOpen(tokenKind close, std::vector<Arg>& out) {
    int depth = 0;
    if (accept(close)) return depth;
    for (;;) {
      if (accept(tokComma)) {
        Arg missing;
        missing.Missing = true;
        out.push_back(std::move(missing));
        continue;
      }
      Arg arg;
      if (cur().kind == tokIdent && peekIs(tokOp, "=")) {
        arg.Name = std::string(next().text);
        advance();
      }
      QM_TRY_ASSIGN(BuiltExpr value, expression(0));
      depth = std::max(depth, value.depth);
      arg.Value = std::move(value.node);
      out.push_back(std::move(arg));
      if (accept(close)) return depth;
      QM_TRY(expect(tokComma).error());
      if (accept(close)) {
        Arg missing;
        missing.Missing = true;
        out.push_back(std::move(missing));
        return depth;
      }
    }
  }

  lexer lex_;
  token cur_;
  std::optional<token> ahead_;
  [[maybe_unused]] FrontendFactSink* sink_;
  int nesting_ = 0;
  int64_t nodes_ = 0;
};

}  // namespace

Result<std::unique_ptr<BlockStmt>> parseWithFactSink(std::string_view source, FrontendFactSink* sink) {
  if (source.size() > kMaxProgramBytes) {
    return Errorf("embedded R program: code longer than %d bytes", kMaxProgramBytes);
  }
  // A lexing error comes first, whatever the parse would meet before it.
  for (lexer check(source);;) {
    // The tokens are dropped; this pass only looks for an error, which is what entitles pull() to
    // treat one as a fault.
    QM_TRY_ASSIGN(token t, check.next());
    if (t.kind == tokEOF) break;
  }
  parser p(source, sink);
  return p.program();
}

}  // namespace qm::eval
