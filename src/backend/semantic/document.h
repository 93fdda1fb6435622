// Moved to backend/model/document.h; this forwarding header goes once no file includes it here.
#pragma once

#include "backend/model/document.h"
