// Moved to harness/temp_dir.h, shared with the fuzz targets.
#pragma once

#include "harness/temp_dir.h"
