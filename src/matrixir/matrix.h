// Moved to matrix/matrix.h; this forwarding header goes once no file includes it here.
#pragma once

#include "matrix/matrix.h"
