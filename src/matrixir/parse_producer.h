// The parse-node producer: turns a table-driven parse tree into canonical
// semantic events, one per node in pre-order, each classified into a structure
// kind from the field names of its production, linked to its children by role
// facts ("child", then field names, then aliases), annotated with the symbol's
// metadata and tagged with a construct family. `producerClasses` lists the
// families an event may carry.
#pragma once

#include <string>
#include <vector>

#include "matrixir/glr_stack.h"
#include "matrixir/real_tables.h"
#include "matrixir/semantic_events.h"

namespace qm::matrixir {

struct ProducerClass {
  std::string Name;
  ParsedConstructFamily Family;
  std::vector<std::string> RequiredRoles;
};

// The 33 producer classes: "container", "iteration", "closure", "index_slice",
// then "producer_005" to "producer_033" of family "MATRIX_PROFILE". Built once.
const std::vector<ProducerClass>& producerClasses();

struct GenericProducerEngine {
  // The events of the tree under `root` in pre-order (root 0); empty for no
  // root. The walk uses an explicit stack, so any depth is fine.
  std::vector<CanonicalSemanticEvent> ProduceParseNode(const std::string& language, const RealTables& tables,
                                                       const ParseNode* root) const;
};

// The structure kind of a node from its production's field names.
std::string productionStructure(const RealTables& tables, const ParseNode& node);

}  // namespace qm::matrixir
