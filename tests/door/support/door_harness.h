// Moved to harness/door_harness.h, shared with the fuzz targets.
#pragma once

#include "harness/door_harness.h"
