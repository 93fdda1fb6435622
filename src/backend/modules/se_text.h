// The SE text form of a semantic program: one line per top-level member of
// its semantic JSON, values in the SE notation (backend/modules/sp_value.h).
// The compact form writes each member on one line; the readable form lays
// the same values out over indented lines. Both are read by ParseSemanticSP
// (backend/modules/sp_forms.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "backend/model/program.h"
#include "support/result.h"

namespace qm {

// The JSON keys of the universal AST document in byte order; a key's
// position is its compact field number ("f13" is "nodes").
const std::vector<std::string>& semanticSEKnownKeys();

// The compact SE document of the program's semantic JSON. The source
// surface is written only with `preserve_source`; "schema_version" never.
Result<std::string> marshalSemanticSE(SemanticProgram* program, bool preserve_source);
// The readable SE document (source surface left out).
Result<std::string> MarshalSemanticSEReadable(SemanticProgram* program);

// The compact SE document of a semantic JSON text: the writers' one inner
// step. Fails with the JSON reader's error when the text is not one object.
Result<std::string> semanticSEFromJSON(std::string_view semantic_json, bool preserve_source);
// The readable layout of a compact SE document; a value that does not read
// back is copied as written.
std::string readableSEFromCompact(std::string_view compact);

}  // namespace qm
