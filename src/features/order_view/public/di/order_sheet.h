#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace marvo {

class ServiceLocator;

// Opens the single order view of `orderId` in a side sheet over `context`, built from the
// session's services; `closed` gets the page's result ("deleted", "edited" or empty text).
void showOrderSheet(ServiceLocator& locator, QWidget* context, const QString& orderId,
                    std::function<void(const QString& result)> closed = {});

}  // namespace marvo
