#pragma once

#include <functional>

class QWidget;

namespace marvo {

class ServiceLocator;

// The equipment settings' chooser of how receipts are printed, for a screen that offers it
// beside its own (the quick sale's menu): each call makes one, which reads and writes the
// session's printer settings for its life. Empty when the session has no printer settings.
using ReceiptPrintModeSetting = std::function<QWidget*()>;
[[nodiscard]] ReceiptPrintModeSetting receiptPrintModeSetting(ServiceLocator& locator);

}  // namespace marvo
