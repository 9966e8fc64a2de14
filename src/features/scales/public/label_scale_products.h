#pragma once

// The label scales as the other features read them: the weighed product a scale needs, the last
// upload's fingerprint and count (`ShtrihScalesRepository::getSnapshot` / `getCount`) and the
// fingerprint of a list (`ShtrihScalesSnapshot::hashOf`).
#include "features/scales/domain/shtrih_scales_repository.h"
