#pragma once

// A payment of a returned order, as the features that carry a return into payment keep it.
#include "features/payment/domain/entities/parent_payment_entity.h"
