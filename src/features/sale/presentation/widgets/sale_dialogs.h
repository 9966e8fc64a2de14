#pragma once

// The sale screen's dialogs and sheets, one header each; this one gathers them for the screens.
#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/sale/presentation/widgets/marking_code_dialog.h"
#include "features/sale/presentation/widgets/postpone_sheet.h"
#include "features/sale/presentation/widgets/sale_dialog_controls.h"
#include "features/sale/presentation/widgets/seller_dialogs.h"
