// Function flows: the control-flow and definite-assignment evidence of each
// top-level function of a program, as the function-flow mode returns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "backend/exec/execution_graph.h"
#include "backend/model/program.h"
#include "matrix/matrix_json.h"
#include "support/json.h"
#include "support/result.h"

namespace qm {

// One loop iteration record of a flow.
struct FunctionFlowIteration {
  std::string SequenceSlot;
  std::string PositionSlot;
  std::string LengthSlot;
  std::string ElementSlot;
  matrixir::Matrix Advance;
  double InitialPosition = 0;
};

struct FunctionFlowEvidence {
  std::string Name;
  int64_t Entry = 0;
  std::vector<std::string> Nodes;
  matrixir::Matrix Always;
  matrixir::Matrix WhenTrue;
  matrixir::Matrix WhenFalse;
  matrixir::Vector Reachable;
  std::string Error;
  matrixir::Vector Cycles;
  bool StateMachine = false;
  std::vector<std::string> Slots;
  matrixir::Matrix Reads;
  matrixir::Matrix Writes;
  matrixir::Matrix Defined;
  matrixir::Vector Initial;
  std::vector<FunctionFlowIteration> Iterations;
};

// The most flow nodes one function may have (the sink included); a larger
// function fails its flow with "function node %d flow exceeds %d flow nodes".
inline constexpr int64_t kMaxFunctionFlowNodes = 2048;

// The control flow of one UAST function over its statements. Flow node 0 is
// the synthetic fall-through sink (id -1, kind "entry"); every other flow
// node is one statement or expression node of the body (blocks are not flow
// nodes). The edge and slot matrices are dense with 0/1 entries.
struct uastFunctionFlow {
  std::vector<int64_t> ids;
  std::vector<std::string> kinds;
  int64_t entry = 0;
  const uastExecutionGraph* graph = nullptr;  // borrowed
  matrixir::Matrix A;                          // always
  matrixir::Matrix T;                          // when a condition holds
  matrixir::Matrix F;                          // when it fails
  matrixir::Vector reachable;
  matrixir::Vector cycles;
  bool stateMachine = false;
  bool implicitVoidReturn = false;
  std::vector<std::string> slots;  // ascending byte order
  matrixir::Vector initial;
  matrixir::Matrix reads;
  matrixir::Matrix writes;
  matrixir::Matrix defined;

  // The record of this flow under `name`, without an error text.
  FunctionFlowEvidence evidence(const std::string& name) const;
};

// Builds the flow of function node `function_id` and runs both checks: no
// path falls off the end of a function that must return a value, and no
// local is read before it is definitely assigned. Reachability and cycles
// are found by graph search (the same sets as the transitive closure).
Result<uastFunctionFlow> buildUASTFunctionFlow(const uastExecutionGraph* graph, int64_t function_id);

// The single successor of flow node `node` in `m`. Errors: "non-deterministic
// flow row %d", "missing flow edge at %d".
Result<int64_t> flowSuccessor(const matrixir::Matrix& m, int64_t node);

// One record per top-level function definition, in statement order: a root
// statement assigning a function value (its "expression" child, else its
// "value" child), or a "function" statement with a name. A function whose
// flow fails gets a record with its name and the error only. Failures to
// build the canonical UAST or its graph are returned with no list.
Result<std::vector<FunctionFlowEvidence>> AnalyzeSemanticFunctionFlows(SemanticProgram* program);
Result<std::vector<FunctionFlowEvidence>> AnalyzeSemanticFunctionFlows(SemanticProgram* program,
                                                                       const ExecutionGraphServices& services);

// The records of every top-level function of a built graph.
Result<std::vector<FunctionFlowEvidence>> analyzeGraphFunctionFlows(const uastExecutionGraph& graph);

}  // namespace qm

QM_JSON_RECORD(qm::FunctionFlowIteration,
               QM_JSON_FIELD(qm::FunctionFlowIteration, SequenceSlot, "sequence_slot"),
               QM_JSON_FIELD(qm::FunctionFlowIteration, PositionSlot, "position_slot"),
               QM_JSON_FIELD(qm::FunctionFlowIteration, LengthSlot, "length_slot"),
               QM_JSON_FIELD(qm::FunctionFlowIteration, ElementSlot, "element_slot"),
               QM_JSON_FIELD(qm::FunctionFlowIteration, Advance, "advance"),
               QM_JSON_FIELD(qm::FunctionFlowIteration, InitialPosition, "initial_position"));

QM_JSON_RECORD(qm::FunctionFlowEvidence,
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Name, "name"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Entry, "entry"),
               QM_JSON_FIELD_NULL(qm::FunctionFlowEvidence, Nodes, "nodes"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Always, "always"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, WhenTrue, "when_true"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, WhenFalse, "when_false"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Reachable, "reachable"),
               QM_JSON_FIELD_OMIT(qm::FunctionFlowEvidence, Error, "error"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Cycles, "cycles"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, StateMachine, "state_machine"),
               QM_JSON_FIELD_NULL(qm::FunctionFlowEvidence, Slots, "slots"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Reads, "reads"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Writes, "writes"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Defined, "defined"),
               QM_JSON_FIELD(qm::FunctionFlowEvidence, Initial, "initial"),
               QM_JSON_FIELD_OMIT(qm::FunctionFlowEvidence, Iterations, "iterations"));
