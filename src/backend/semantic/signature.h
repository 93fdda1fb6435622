// Signature binding: decides, for one call of a function with an exact
// signature, which argument goes to which parameter and which parameters take
// their defaults, refusing every call the parameter modes do not allow; and
// the check of every function's signature contract in a semantic document.
//
// Parameter modes, in the order they must appear in a signature:
// "positional_only", "positional_or_keyword", "variadic_positional",
// "keyword_only", "variadic_keyword".
#pragma once

#include <string>
#include <vector>

#include "backend/model/document.h"
#include "backend/model/semantic_document.h"
#include "matrix/matrix.h"
#include "matrix/matrix_json.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

struct SignatureParameter {
  std::string Name;
  std::string Passing;  // the parameter mode
  bool HasDefault = false;
};

struct SignatureArgument {
  std::string Name;  // the keyword; empty for a positional argument
  bool Spread = false;  // to be expanded at run time
};

struct SignatureBinding {
  // Parameters by arguments: 1 where the argument binds to the parameter.
  matrixir::SparseMatrix ParameterArguments;
  // Per parameter: 1 when it takes its default, else 0.
  std::vector<int> UseDefaults;
  // Per parameter: the number of arguments bound to it.
  std::vector<int> ArgumentCounts;
};

// The rank of a parameter mode (0 to 4), or -1 for a text that is none.
int SignatureModeRank(std::string_view mode);

// Binds the arguments of one call to the parameters. Errors (no partial
// binding comes with them): "invalid signature parameter %d", "duplicate
// parameter %q", "parameter %q has invalid mode order", "invalid variadic
// positional parameter", "invalid variadic keyword parameter", "required
// positional parameter after default", "argument %d requires runtime spread
// expansion", "duplicate keyword %q", "argument %d has no accepting
// parameter", "parameter %q supplied more than once", "missing required
// parameter %q".
Result<SignatureBinding> BindSignature(const std::vector<SignatureParameter>& parameters,
                                       const std::vector<SignatureArgument>& arguments);

// The signature-contract check of one node of a document walk: `exact` is
// set once a function with an exact signature ("exact_v1" binding) was met.
struct signatureContractVisitor {
  bool exact = false;

  // For an expression holding a function: checks its binding and
  // default-evaluation contract and its parameter modes, and binds a trial
  // call of its signature. Other expressions pass.
  Error EnterExpression(const SemanticExpression& expression);
  Error EnterStatement(const SemanticStatement&) { return Error(); }
  Error LeaveExpression(const SemanticExpression&) { return Error(); }
  Error LeaveStatement(const SemanticStatement&) { return Error(); }
};

// Checks the signature contract of every function of the document, in
// depth-first order of the tree, and gives whether the document uses exact
// signatures. The first error is returned unchanged; exact signatures under
// an evaluation other than "eager_left_to_right" fail with "exact signatures
// currently require explicit eager evaluation".
Result<bool> validateSignatureContracts(const SemanticDocumentWire& document);

}  // namespace qm

QM_JSON_RECORD(qm::SignatureParameter,
               QM_JSON_FIELD(qm::SignatureParameter, Name, "name"),
               QM_JSON_FIELD(qm::SignatureParameter, Passing, "passing"),
               QM_JSON_FIELD(qm::SignatureParameter, HasDefault, "has_default"));

QM_JSON_RECORD(qm::SignatureArgument,
               QM_JSON_FIELD_OMIT(qm::SignatureArgument, Name, "name"),
               QM_JSON_FIELD_OMIT(qm::SignatureArgument, Spread, "spread"));

QM_JSON_RECORD(qm::SignatureBinding,
               QM_JSON_FIELD(qm::SignatureBinding, ParameterArguments, "parameter_arguments"),
               QM_JSON_FIELD(qm::SignatureBinding, UseDefaults, "use_defaults"),
               QM_JSON_FIELD(qm::SignatureBinding, ArgumentCounts, "argument_counts"));
