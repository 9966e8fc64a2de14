#pragma once

#include <functional>

class QWidget;

namespace marvo {

class ServiceLocator;
struct NewSalePageArgument;

// The sale page of the sale routes over the session: with the shift page, the return list, the
// drafts, the payment screen, the customer form, the product cards, the quick sale's page and the
// receipt printing. `goToSyncErrors` opens the sales history on its refused sales (the sale page's
// exit dialog); `goToPrinterSettings` opens the printer settings (offered with a failed receipt print).
QWidget* makeRoutedSalePage(ServiceLocator& locator, const NewSalePageArgument& argument,
                            std::function<void()> goToSyncErrors = {}, std::function<void()> goToPrinterSettings = {});

}  // namespace marvo
