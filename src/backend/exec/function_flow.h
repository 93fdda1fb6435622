// Function flows: the control-flow and definite-assignment evidence of each
// top-level function of a program, as the function-flow mode returns it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// One record per top-level statement that assigns a function value. A
// failure to build the canonical UAST or its execution graph is returned
// with an empty list.
Result<std::vector<FunctionFlowEvidence>> AnalyzeSemanticFunctionFlows(SemanticProgram* program);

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
