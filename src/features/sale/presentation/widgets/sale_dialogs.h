#pragma once

// The sale screen's dialogs and sheets, one header each; this one gathers them for the screens.
#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/sale/presentation/widgets/seller_dialogs.h"
#include "features/till/public/till_dialogs.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
