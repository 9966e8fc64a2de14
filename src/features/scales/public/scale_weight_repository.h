#pragma once

// The checkout scale as the other features read it: one stable weight in kilograms.
#include "features/scales/domain/scale_weight_repository.h"
