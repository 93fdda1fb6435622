// Moved to matrix/matrix_json.h; this forwarding header goes once no file includes it here.
#pragma once

#include "matrix/matrix_json.h"
