#pragma once

// The shops of the local database, as the integration screens read them.
#include "features/main_window/data/main_repository.h"
