// Moved to harness/callback_world.h, shared with the fuzz targets.
#pragma once

#include "harness/callback_world.h"
