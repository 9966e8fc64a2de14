#pragma once

// The shift report: its figures over a list of orders and the printout on a receipt roll.
#include "features/printing/documents/orders_report_document.h"
