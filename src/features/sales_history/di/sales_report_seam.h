#pragma once

#include <functional>

#include "features/sales_history/presentation/all_sales_page.h"

namespace marvo {

class ServiceLocator;

// Opens the shift report dialog over the page with the printers of this workstation.
[[nodiscard]] std::function<void(QWidget*, const sales_history::ReportRequested&)> salesReportSeam(
    ServiceLocator& locator);

}  // namespace marvo
