// The SP text form of a semantic program and the one reader of the SP and SE
// text forms.
//
// SP: a header "sp 1", a "program {" block with the schema, the source
// language, one "field.<key> = <JSON>" line per top-level member of the
// semantic JSON and the whole semantic JSON as a quoted "canonical_json"
// payload, which is what the reader takes.
//
// The reader takes "sp 1" and "se 1" texts: comments ("#" lines) and empty
// lines anywhere, plain, "field." and compact ("f<n>" with "field_keys")
// member lines, a Base64 payload ("semantic_json_base64"), native sections
// and multi-line values in SE. A text with a payload goes to the semantic
// JSON reader; one made only of member lines to the structured assignment
// (backend/modules/sp_assign.h). Messages carry the line number: "sp:%d: ",
// "se:%d: ", "semantic:%d: ".
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "backend/model/program.h"
#include "backend/modules/spz.h"
#include "support/result.h"

namespace qm {

// The SP text of the program (its semantic JSON wrapped by spFromSemanticJSON).
Result<std::string> MarshalSemanticSP(SemanticProgram* program);
// The SP text of a semantic JSON text; fails with the JSON reader's error
// when the text is not one object.
Result<std::string> spFromSemanticJSON(std::string_view semantic_json);

// Reads an SP or SE text into a new program.
Result<std::shared_ptr<SemanticProgram>> ParseSemanticSP(std::string_view data);

}  // namespace qm
