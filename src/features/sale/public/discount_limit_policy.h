#pragma once

// The company's discount limits and the policy that judges a discount against them, for the
// features that price a cart of their own.
#include "features/sale/domain/discount_limit_policy.h"
