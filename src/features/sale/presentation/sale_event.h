#pragma once

// Every input of the sale controller, one value type per kind, each declared once through the
// entity facility: equality (same kind and equal fields; numbers by value, maps by their entries),
// hash and the text form "SaleEvent.<case>(<field>: <value>, ...)". Events are created with all
// their fields at once and never changed.

#include "features/sale/presentation/sale_events_cart.h"
#include "features/sale/presentation/sale_events_shift.h"
#include "features/sale/presentation/sale_events_customer.h"
#include "features/sale/presentation/sale_events_returns.h"
#include "features/sale/presentation/sale_events_references.h"
#include "features/sale/presentation/sale_events_promotions.h"
