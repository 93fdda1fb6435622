// The tree-walking interpreter of the embedded evaluator (internal).
//
// A program's statement tree is first lowered into `Node`s: symbols are
// interned, literals read once, operators and built-in names resolved. The
// interpreter (`runState`) then walks the nodes. Scopes are `runEnv`s keyed by
// interned symbols; the top scope is a dense table. Errors are kept in the
// state and signalled by a false / `runSignal::runError` return, so the hot paths carry
// no error objects.
//
// Limits that keep any program from crashing the process or exhausting
// memory (eval/limits.h): the step limit, a bound on evaluation nesting, a
// bound on the length of one list, the memory budget of live values, the
// text and captured-output bounds; they and the time bound of a run are set
// by its caller (eval/run.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "backend/model/statement.h"
#include "eval/limits.h"
#include "eval/primitive_table.h"
#include "eval/rng.h"
#include "eval/value.h"
#include "support/error.h"
#include "support/result.h"

namespace qm::eval {

using Sym = uint32_t;
constexpr Sym kNoSym = 0xFFFFFFFFu;

// The control outcome of a statement; runError means the state holds an error.
enum class runSignal : uint8_t { runNormal, runReturn, runBreak, runNext, runError };

enum class BinOp : uint8_t {
  Add, Sub, Mul, Div, Pow, Lt, Gt, Le, Ge, Eq, Ne, And, AndAnd, Or, OrOr, Mod, IntDiv,
  NsJoin, Dollar, At, In, Colon, Other
};
BinOp BinOpOf(std::string_view op);

// Built-in functions implemented directly.
enum class Builtin : int16_t;
constexpr int16_t kNoBuiltin = -1;

class runState;
struct Node;

struct ParamInfo {
  Sym sym = kNoSym;
  std::string name;
  std::string mode;
  const Node* def = nullptr;
  const SemanticType* type = nullptr;
};

struct FunctionInfo {
  const FunctionExpr* source = nullptr;
  std::vector<ParamInfo> params;
  const Node* body = nullptr;
  bool exact = false;           // binding "exact_v1"
  bool definitionDefaults = false;  // default evaluation "definition"
};

// What an identifier callee names when no closure is bound to it.
struct CalleeInfo {
  Sym sym = kNoSym;
  std::string name;
  int16_t builtin = kNoBuiltin;
  bool conversion = false;        // native_symbol_<integer type>
  SemanticType conversionType;
  const PrimitiveSpec* fallback = nullptr;  // row of the primitive table
};

enum class NK : uint8_t {
  // expressions
  Const, Var, Neg, Pos, Not, Tilde, Bin, Call, Index, Func, Operation, Unsupported, BadLiteral,
  // statements
  Block, Assign, ExprS, If, While, For, Repeat, Break, Next, Return
};

struct Node {
  NK k;
  BinOp op = BinOp::Other;
  bool dbl = false;          // Index: double brackets; Index: missing first argument
  bool missingIndex = false;
  Sym sym = kNoSym;
  Value constant;            // Const value; BadLiteral / Unsupported message
  std::string text;          // operator text, message, ...
  const Node* a = nullptr;
  const Node* b = nullptr;
  const Node* c = nullptr;
  std::vector<const Node*> kids;  // Block statements, Call arguments, Operation operands
  std::vector<Sym> argNames;      // Call: name per argument (kNoSym when positional)
  std::vector<std::string> argNameTexts;
  std::vector<uint8_t> argMissing;
  const CalleeInfo* callee = nullptr;  // Call with an identifier callee
  const FunctionInfo* fn = nullptr;
  const OperationExpr* operation = nullptr;
};

// ---- Runtime objects ----

struct runEnv : Obj {
  runEnv() : Obj(ObjType::Env) {}
  runEnv* parent = nullptr;  // holds a reference
  runState* owner = nullptr;
  // Dense scopes index `slots` by symbol; small scopes search `names`.
  bool dense = false;
  std::vector<Value> slots;
  std::vector<uint8_t> bound;
  std::vector<Sym> names;
  std::vector<Value> values;
  runEnv* prevLive = nullptr;
  runEnv* nextLive = nullptr;
};

// Holds the reference of a new scope until the end of a call.
class EnvRef {
 public:
  explicit EnvRef(runEnv* e) : e_(e) {}
  ~EnvRef() { Release(e_); }
  EnvRef(const EnvRef&) = delete;
  EnvRef& operator=(const EnvRef&) = delete;

 private:
  runEnv* e_;
};

struct runFunction : Obj {
  runFunction() : Obj(ObjType::Closure) {}
  const FunctionInfo* fn = nullptr;
  runEnv* env = nullptr;  // holds a reference
  std::vector<Value> defaults;
};

struct KeyMapObj : Obj {
  KeyMapObj() : Obj(ObjType::KeyMap) {}
  std::vector<std::pair<std::string, Value>> entries;  // sorted by key
};

void DestroyRuntimeObject(Obj* obj);
std::string ClosureText(const Value& v);
const std::vector<std::pair<std::string, Value>>& KeyMapEntries(const Value& v);

// ---- The lowered program ----

class Program {
 public:
  Sym intern(std::string_view name);
  const std::string& symbolName(Sym s) const { return names_[s]; }
  size_t symbolCount() const { return names_.size(); }

  Node* newNode(NK k);
  FunctionInfo* newFunction();
  CalleeInfo* callee(std::string_view name);

  const Node* root = nullptr;
  std::shared_ptr<const BlockStmt> tree;  // when the program owns its tree

 private:
  std::unordered_map<std::string, Sym> symbols_;
  std::vector<std::string> names_;
  std::vector<std::unique_ptr<Node>> nodes_;
  std::vector<std::unique_ptr<FunctionInfo>> functions_;
  std::unordered_map<std::string, std::unique_ptr<CalleeInfo>> callees_;
};

// Lowers a statement tree (kept alive by the caller) into a program.
Result<std::shared_ptr<Program>> Lower(const BlockStmt& block);

// ---- The interpreter ----

struct RunOptions {
  bool exactCalls = false;
  // Set from another thread when the run has used up its time; the run then
  // ends at its next step or loop iteration with the time-bound error.
  const std::atomic<bool>* stop = nullptr;
  int stopSeconds = 0;  // the bound the error names
  Limits limits;
};

class runState {
 public:
  explicit runState(std::shared_ptr<Program> program, RunOptions options = {});
  ~runState();
  runState(const runState&) = delete;
  runState& operator=(const runState&) = delete;

  // Runs the program block; the error of the run (empty when none).
  Error runProgram();

  const std::string& out() const { return out_; }

  // ---- evaluation ----
  runSignal stmt(const Node* n, runEnv* env, Value& result);
  // Leaves (constants and variables) are evaluated inline; everything else
  // goes through exprDeep, which counts the nesting.
  bool expr(const Node* n, runEnv* env, Value& result) {
    if (n->k == NK::Const) {
      result = n->constant;
      return true;
    }
    if (n->k == NK::Var) {
      const Value* v = get(env, n->sym);
      if (v == nullptr) return failUnbound(n);
      result = *v;
      return true;
    }
    return exprDeep(n, env, result);
  }
  bool exprDeep(const Node* n, runEnv* env, Value& result);
  // An assignment's value: binary operators skip one dispatch level.
  bool evalAssigned(const Node* n, runEnv* env, Value& result) {
    if (n->k == NK::Bin) return evalBinary(n, env, result);
    return expr(n, env, result);
  }
  bool failUnbound(const Node* n);
  bool tick() {
    if (++steps_ > options_.limits.steps) return failSteps();
    return checkMemory();
  }
  bool failSteps();

  bool callFunction(const Value& closure, const Value* args, const Sym* names, const std::string* nameTexts,
                    size_t n, Value& result);
  bool callExactFunction(const Value& closure, const Value* args, const std::string* nameTexts, size_t n,
                         Value& result);
  // The steps both calling modes share. Binds one parameter in the call's
  // scope, its declared type checked first.
  bool bindParameter(runEnv* local, const ParamInfo& p, Value&& value) {
    if (p.type != nullptr && !checkParameterType(p, value)) return false;
    set(local, p.sym, std::move(value));
    return true;
  }
  bool checkParameterType(const ParamInfo& p, const Value& value);
  // Runs a closure's body in the call's scope; loop control may not leave it.
  bool runBody(const FunctionInfo* fn, runEnv* local, Value& result) {
    runSignal sig = stmt(fn->body, local, result);
    if (sig == runSignal::runError) return false;
    if (sig == runSignal::runBreak || sig == runSignal::runNext) return failText("loop control escaped function");
    return true;
  }
  bool exactCall(const Node* call, runEnv* env, Value& result);
  bool primitive(const CalleeInfo& callee, const Value* args, size_t n, Value& result);
  bool runBuiltin(int16_t id, const Value* args, size_t n, Value& result);
  Value kernelFallback(const std::string& kernel, const std::string& name, const Value* args, size_t n);
  bool runBinary(BinOp op, const std::string& opText, const Value& a, const Value& b, Value& result);

  // ---- errors and limits ----
  bool fail(Error e) {
    if (!err_) err_ = std::move(e);
    return false;
  }
  bool failText(std::string text) { return fail(Error::New(std::move(text))); }
  const Limits& limits() const { return options_.limits; }
  // One text past the text bound.
  bool failTooLongText();
  // The texts one operation reads or makes, together past the text bound.
  bool failTooMuchText();
  bool failTooLong(double count);
  bool checkLength(double count);
  // Checked at every step and loop iteration: live memory and the time bound.
  bool checkMemory() {
    if (LiveBytes() - memoryBase_ > options_.limits.memoryBytes) return failMemory();
    if (options_.stop != nullptr && options_.stop->load(std::memory_order_relaxed)) return failTime();
    return true;
  }
  bool failTime();
  bool failMemory();
  bool appendOut(std::string_view text);
  // The text of a value, bounded; false (error set) when too long.
  bool text(const Value& v, std::string& out);

  Rng& rng() { return rng_; }
  Program& program() { return *program_; }

  // ---- scopes ----
  runEnv* newEnv(runEnv* parent, bool dense);
  void releaseEnv(runEnv* env);
  [[gnu::always_inline]] void set(runEnv* env, Sym sym, Value value) {
    if (env->dense && env->bound[sym]) {
      env->slots[sym] = std::move(value);
      return;
    }
    setSlow(env, sym, std::move(value));
  }
  void setSlow(runEnv* env, Sym sym, Value value);
  const Value* get(runEnv* env, Sym sym) const {
    if (bindCount_[sym] == 0) return nullptr;
    for (runEnv* e = env; e != nullptr; e = e->parent) {
      if (e->dense) {
        if (e->bound[sym]) return &e->slots[sym];
        continue;
      }
      const size_t n = e->names.size();
      const Sym* names = e->names.data();
      for (size_t i = 0; i < n; ++i) {
        if (names[i] == sym) return &e->values[i];
      }
    }
    return nullptr;
  }

  const Error& error() const { return err_; }

 private:
  friend void DestroyRuntimeObject(Obj* obj);
  void unlinkEnv(runEnv* env);
  bool evalCall(const Node* n, runEnv* env, Value& result);
  bool evalIndex(const Node* n, runEnv* env, Value& result);
  bool evalFunction(const Node* n, runEnv* env, Value& result);
  bool evalOperation(const Node* n, runEnv* env, Value& result);
  bool evalBinary(const Node* n, runEnv* env, Value& result);
  const Value* operand(const Node* n, runEnv* env, Value& tmp);

  std::shared_ptr<Program> program_;
  RunOptions options_;
  std::string out_;
  Rng rng_;
  int64_t steps_ = 0;
  int depth_ = 0;
  int64_t memoryBase_ = 0;
  Error err_;
  runEnv* liveEnvs_ = nullptr;
  std::vector<uint32_t> bindCount_;  // bindings of each symbol in live scopes
  runEnv* global_ = nullptr;
};

// Text of a value's kind as `typeof` reports it.
const char* TypeWord(const Value& v);

// The element-wise application of `f` to a list's elements or to a value.
template <class F>
Value runMap(const Value& v, F&& f) {
  if (!v.isList()) return f(v);
  const ListObj& l = v.list();
  ListBuilder b;
  b.reserve(l.size());
  for (size_t i = 0; i < l.size(); ++i) b.push(f(l.at(i)));
  return b.finish();
}

// Picks elements of `v` by the elements of `idx` (1-based; others skipped).
Value runSubset(const Value& v, const Value& idx, bool dbl);

// Truncation toward zero; NA and -Inf give INT64_MIN, +Inf INT64_MAX.
int64_t Truncate(double d);

}  // namespace qm::eval
