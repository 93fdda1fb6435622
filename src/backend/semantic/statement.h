// Moved to backend/model/statement.h; this forwarding header goes once no file includes it here.
#pragma once

#include "backend/model/statement.h"
