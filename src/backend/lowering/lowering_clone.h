// The deep copy every rewrite of a universal AST works on, and the digest by
// which lowering recognises a document it has seen before.
#pragma once

#include <string>

#include "backend/uast/document.h"
#include "support/result.h"

namespace qm {

// An independent copy of the document (its lists, maps and values; the
// read-only parts behind shared pointers are shared); "missing universal
// AST" for no document.
Result<UniversalASTDocument> cloneUniversalASTForLowering(const UniversalASTDocument* document);

// The lower-case hexadecimal SHA-256 of the document's JSON fingerprint
// (`json::Writer::Fingerprint`: equal where the JSON encodings are); of the
// text null for no document. A document that cannot be encoded (a number
// that is not finite) gives the digest of the empty text.
std::string loweringDigest(const UniversalASTDocument* document);

// The digest a verified rewrite step is proven by: the lower-case hexadecimal
// SHA-256 of the document's JSON encoding (map keys in byte order), or the
// encoder's error.
Result<std::string> nativeUASTDigest(const UniversalASTDocument& document);

}  // namespace qm
