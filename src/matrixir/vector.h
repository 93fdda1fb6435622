// Moved to matrix/vector.h; this forwarding header goes once no file includes it here.
#pragma once

#include "matrix/vector.h"
