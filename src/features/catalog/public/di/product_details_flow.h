#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>

#include "core/presentation/route_arguments.h"

class QWidget;

namespace marvo {

class ServiceLocator;

// What became of a product's details opened from another screen: closed as it was, the refused
// card corrected or deleted from them, or no such product stored here (nothing was opened).
enum class ProductDetailsEnd { closed, saved, deleted, missing };

// The details sheet of one product of the local catalogue over `context`, as the catalogue shows
// it (supply prices for who may see them), with the correction of a card the back office refused
// for who may correct it. Empty when the session has no database.
using ProductDetailsFlow = std::function<QCoro::Task<ProductDetailsEnd>(QWidget* context, QString productId)>;
[[nodiscard]] ProductDetailsFlow productDetailsFlow(ServiceLocator& locator);

// The way to the catalogue page of "/catalog" for screens that do not hold the window's router:
// the window's routes give it their way there once, a screen opens the page with an argument.
class CatalogNavigation {
public:
    using Go = std::function<void(const CatalogPageArgument&)>;
    void setGo(Go go) { _go = std::move(go); }
    [[nodiscard]] bool canGo() const { return static_cast<bool>(_go); }
    void go(const CatalogPageArgument& argument) const {
        if (_go) _go(argument);
    }

private:
    Go _go;
};

}  // namespace marvo
