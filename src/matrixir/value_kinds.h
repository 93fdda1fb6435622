// What the canonicaliser knows of a name's values: integer, floating point
// or text, from declared types (int n, n: i32, var n int), parameter types,
// literal initialisers and the kinds of the names an initialiser combines.
// A name seen with two different kinds (or with a value of unknown kind
// where its language gives it the value's type) is of unknown kind. The
// knowledge decides two operators whose meaning R spells differently:
// "/" between integers truncates in the C family, Go, Rust, Kotlin and
// Swift (R: trunc(a / b)), "%" there takes the dividend's sign (R's %%
// takes the divisor's), and "+" with a text operand concatenates (R:
// paste0). Pure.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "matrixir/lexer.h"
#include "matrixir/segments.h"
#include "matrixir/semantic_events.h"
#include "support/result.h"

namespace qm::matrixir {

enum class ValueKind { Unknown, Integer, Float, Text };

class ValueKinds {
 public:
  // Records a kind for `name`; a second, different kind (or Unknown) makes
  // the name's kind Unknown for good.
  void Note(const std::string& name, ValueKind kind);
  ValueKind Of(std::string_view name) const;
  // Some name holds text.
  bool AnyText() const { return view_ ? outer_->AnyText() : texts_ > 0; }
  // Records that `name` holds a sequence (a list, an array): its type or
  // its value says so. The kind of a sequence is that of its elements.
  void NoteSequence(const std::string& name) { sequences_.insert(name); }
  bool Sequence(std::string_view name) const;
  // Records the width of the floating type `name` is declared with: true
  // for a 32-bit float (Java's float, Rust's f32, Go's float32); a second,
  // different width makes it not one.
  void NoteSingle(const std::string& name, bool single);
  // Whether `name` is declared a 32-bit float everywhere it is declared.
  bool Single(std::string_view name) const;
  // Records whether a binding of `name` gives it a truth value (a
  // comparison, a negation, True or False); a binding of another value, a
  // loop over a collection or a parameter of that name makes it not one.
  void NoteTruth(const std::string& name, bool truth);
  // Whether every binding of `name` gives it a truth value.
  bool Truth(std::string_view name) const;
  // Records that the function `name` returns a list.
  void NoteListFunction(const std::string& name) { listFunctions_.insert(name); }
  bool ListFunction(std::string_view name) const {
    return listFunctions_.find(name) != listFunctions_.end() || (outer_ != nullptr && outer_->ListFunction(name));
  }
  // Records the kind of the result the function `name` declares (int f(...),
  // fn f(...) -> i32, func f(...) int); a second, different kind makes it
  // Unknown.
  void NoteResult(const std::string& name, ValueKind kind);
  ValueKind ResultOf(std::string_view name) const;
  // A function of a Python program, whose result type is not declared: its
  // parameters, the values its returns give (tokens; empty for a bare
  // return) and whether its body assigns a parameter.
  void NoteFunction(const std::string& name, std::vector<std::string> parameters);
  void NoteReturn(const std::string& function, std::vector<Lexeme> value);
  void NoteParameterAssigned(const std::string& function);
  const std::vector<std::string>* ParametersOf(std::string_view function) const;
  // The kind of a call of such a function whose arguments (in the order
  // of its parameters) are of `arguments`' kinds: the kind every return
  // gives where the parameters hold values of those kinds; Unknown where
  // the returns differ, one gives none, the body assigns a parameter or
  // the arguments do not match the parameters. Integer or Float only.
  ValueKind CallResultOf(std::string_view source, std::string_view function,
                         const std::vector<ValueKind>& arguments) const;
  // An argument of a call as the called function's body sees it: its kind,
  // the number it is where it is a number literal, and the program
  // function it names where it names one (a function passed as a value).
  struct Argument {
    ValueKind kind = ValueKind::Unknown;
    std::optional<double> constant;
    std::string function;
  };
  // As above, a parameter given a program function standing for it where
  // the body calls the parameter, and a parameter given a number literal
  // holding that number. Where the returns alone do not tell, the body is
  // read in order: a name takes the kind of its last assignment, a block
  // that may not run keeps a name's kind only where both agree, and a
  // while loop whose first test holds on the numbers known (`i = 1`, a
  // parameter given 3, `while i <= n:`) runs at least once.
  ValueKind CallResultOf(std::string_view source, std::string_view function,
                         const std::vector<Argument>& arguments) const;
  // Records one statement of the body of the Python function `function`
  // (not of a function defined inside it), with its line's indent.
  void NoteBodyLine(const std::string& function, int indent, std::vector<Lexeme> tokens);
  // The program function the name `name` stands for in this reading: a
  // parameter bound to one by a call, else a function of the program of
  // that name; empty for any other name.
  std::string FunctionNamed(std::string_view name) const;
  // The number the name holds in this reading where a call bound it to a
  // literal or the body read so far assigned it one.
  std::optional<double> ConstantOf(std::string_view name) const;
  // Whether calls of program functions are read through their bodies here:
  // in a reading made after the program's kinds were collected (a call's
  // bound parameters, a name taken to hold a kind), never while collecting.
  // At a Python program's top level, while the kinds are collected, the
  // functions defined so far are read whole (none is open), so their
  // calls are read through their bodies there too (ReadCallsHere).
  bool ResolvesCalls() const {
    return (outer_ != nullptr && !view_ && depth_ < kMaxCallDepth) || (outer_ == nullptr && readsCalls_);
  }
  // While the kinds are collected: whether the statement read next may
  // read calls of the program's functions through their bodies.
  void ReadCallsHere(bool reads) { readsCalls_ = reads; }
  // The function whose body the statements being read belong to ("" at
  // the top level), while the kinds are collected.
  std::string function;
  // A reading of these kinds in which `name` holds `kind`; it reads every
  // other name here, so it lives no longer than this one.
  ValueKinds With(const std::string& name, ValueKind kind) const;
  // A reading of these kinds, once collected, that reads the calls of the
  // program's functions through their bodies; it lives no longer than
  // this one.
  ValueKinds ReadingCalls() const;
  // Records that `name`, of unknown kind over the whole program, holds a
  // float at the statement starting at code position `at`: the program's
  // flow made it one before (a count that adds a float holds floats from
  // then on).
  void NoteFloatAt(int at, const std::string& name) { floatsAt_.emplace(at, name); }
  // The kind of `name` at the statement starting at `at`: a float where
  // recorded so, else its kind over the program.
  ValueKind OfAt(int at, std::string_view name) const;
  // While the kinds are collected: the statements from here on belong to
  // a function inside the current scope (EnterScope), or again to the
  // scope enclosing the current one (LeaveScope); the statement starting
  // at code position `at` is read in the current scope (ReadAt). A kind
  // noted is noted for the whole program and for the current scope.
  void EnterScope();
  void LeaveScope();
  void ReadAt(int at);
  // A reading of these kinds for the statement at code position `at`: a
  // name takes the kind the function holding the statement gives it, else
  // the kind an enclosing function gives it, else the kind of the
  // program's top level, else its kind over the whole program (a name
  // declared int in one function and String in another is an integer in
  // the first). It reads every other fact here, so it lives no longer
  // than this one.
  ValueKinds At(int at) const;

 private:
  std::map<std::string, ValueKind, std::less<>> kinds_;
  std::set<std::string, std::less<>> sequences_;
  std::set<std::string, std::less<>> listFunctions_;
  std::map<std::string, ValueKind, std::less<>> results_;
  struct Returning {
    std::vector<std::string> parameters;
    std::vector<std::vector<Lexeme>> returns;
    bool assigned = false;
  };
  std::map<std::string, Returning, std::less<>> returning_;
  // The kinds a call binds its parameters to lie in kinds_; every other
  // name is looked up here.
  const ValueKinds* outer_ = nullptr;
  // The kinds each scope gives the names it declares: [0] the program's
  // top level, then one per function, each with the scope enclosing it.
  struct Scope {
    int parent = -1;
    std::map<std::string, ValueKind, std::less<>> kinds;
  };
  std::vector<Scope> scopes_;
  // The scope of the statement starting at each code position (the
  // statements of a program need not be read in the order of their
  // positions: an entry function's move after the others).
  std::map<int, int> scopeAt_;
  // The scope collected notes go to.
  int noting_ = 0;
  // A reading made by At(): it looks names up in `scope_` of the root and
  // the scopes enclosing it first (-1: none), and answers everything else
  // as the root does.
  bool view_ = false;
  int scope_ = -1;
  int texts_ = 0;
  std::set<std::pair<int, std::string>, std::less<>> floatsAt_;
  struct BodyLine {
    int indent = 0;
    std::vector<Lexeme> tokens;
  };
  std::map<std::string, std::vector<BodyLine>, std::less<>> bodies_;
  std::map<std::string, bool, std::less<>> singles_;
  std::map<std::string, bool, std::less<>> truths_;
  // Names a call binds to program functions and to numbers.
  std::map<std::string, std::string, std::less<>> functions_;
  std::map<std::string, double, std::less<>> constants_;
  // How many calls deep this reading is: a call read through its body
  // reads the calls of its body one deeper, up to kMaxCallDepth.
  static constexpr int kMaxCallDepth = 6;
  int depth_ = 0;
  bool readsCalls_ = false;
  const ValueKinds& Root() const;
  ValueKind CallResultAt(std::string_view source, std::string_view function, const std::vector<Argument>& arguments,
                         int depth) const;
  ValueKind BodyResult(std::string_view source, const std::vector<BodyLine>& body, ValueKinds& state) const;
  void Bind(std::string_view source, const std::string& name, const std::vector<Lexeme>& value);
  friend ValueKind expressionKind(std::string_view source, const std::vector<Lexeme>& tokens, const ValueKinds& kinds);
};

// The kinds of the names the statements declare or assign, in order.
ValueKinds collectValueKinds(std::string_view source, const std::vector<sourceLine>& lines);

// The kind of an expression's value from its tokens: literals, names,
// length queries (len(xs), xs.size(), xs.length) and + - * / % between
// them; Unknown for anything else.
ValueKind expressionKind(std::string_view source, const std::vector<Lexeme>& tokens, const ValueKinds& kinds);

// Whether a Python expression's value is a truth value: True or False, a
// name every binding gives one, a negation, or a comparison outside any
// bracket (no `and`, `or` or conditional there, which give an operand).
bool truthExpression(const std::vector<Lexeme>& tokens, const ValueKinds& kinds);

// The expression text (of language `source`) with every "/" between two
// integer operands, not both literals, written trunc((a) / (b)), every "%"
// between them (operands without calls) written (a - trunc(a / b) * b),
// where "/" truncates, and every
// "+" chain holding a text operand written paste0(...) (the terms before the
// first text operand added first). Errors: a text operand of "+" inside an
// expression whose other operators leave the concatenation unclear.
Result<std::string> rewriteTypedOperators(std::string_view source, std::string_view expression,
                                          const ValueKinds& kinds);

// Marks the events of one statement (ids from 0, as the statement analyser
// gives them): "operation_id" "numeric.div.trunc" on a "/" between integer
// operands where "/" truncates, "text.concat" on a "+" with a text operand
// where "+" concatenates; "value_kind" "integer" or "float" on a value the
// source holds as an integer or as a float (every source but R, whose
// numbers are doubles).
// Joins of lists written as R's c(): in Python, Kotlin and Swift "+"
// between lists (Kotlin's list + element too), in Nim "&", where one term
// is known to be a list (a list literal, a name holding one, a list made by
// a call such as list(...) or listOf(...)); Python's repetition of a list
// by a count (xs * 3, [0] * 3) as the list written that many times. The
// tokens (of one statement, significant, of language `source`) come back
// with each such join as a c(...) call; unchanged when none is found.
// Errors: a join whose other terms are not known to be lists where the
// language joins only lists (Python, Swift), a join mixed with other
// operators, a list joined after a value that is none, a repetition by a
// count the program computes.
Result<std::vector<Lexeme>> rewriteListJoins(std::string_view source, const std::vector<Lexeme>& tokens,
                                             const ValueKinds& kinds);

// The expression (significant tokens) is a list: a list literal, a name
// holding one, a list-making call, or a join or repetition of lists as
// rewriteListJoins writes it.
bool listExpression(std::string_view source, const std::vector<Lexeme>& tokens, const ValueKinds& kinds);

// `at`: the code position where the statement starts (-1: not known),
// which the kinds of names whose kind the program's flow decides read.
void markTypedOperators(std::string_view source, std::vector<CanonicalSemanticEvent>& events,
                        const ValueKinds& kinds, int at = -1);

}  // namespace qm::matrixir
