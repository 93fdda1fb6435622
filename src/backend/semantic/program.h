// Moved to backend/model/program.h; this forwarding header goes once no file includes it here.
#pragma once

#include "backend/model/program.h"
