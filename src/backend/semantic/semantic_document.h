// Moved to backend/model/semantic_document.h; this forwarding header goes once no file includes it here.
#pragma once

#include "backend/model/semantic_document.h"
