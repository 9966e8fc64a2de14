#pragma once

#include <QWidget>

#include <functional>

#include "core/presentation/page.h"
#include "features/order_view/presentation/order_error_cards.h"

class QBoxLayout;

namespace marvo::order_view {

// What the error cards are drawn from.
struct ErrorsSlice {
    OrderEntity order;
    std::vector<UserEntity> errorSellers;
    std::optional<CustomerEntity> customer;
    std::optional<CustomerConflictOffer> customerConflict;
    std::vector<ProductConflictOffer> productConflicts;
    bool productConflictsChecked = true;
    QString currency = QStringLiteral("UZS");
    bool canDeleteSale = true;
    bool canOpenProduct = false;   // the product conflict card's names open the product
    bool canGoToProducts = false;  // and it leads to the catalogue of refused products
    bool operator==(const ErrorsSlice&) const = default;
};

// Where the product conflict card leads out of the order view.
struct ConflictCardLinks {
    std::function<void(const QString& productId)> openProduct;
    std::function<void()> goToProducts;
};

// The resolution cards of a refused order, one under the other. A button's action goes to
// `onAction`; the section keeps nothing between renders.
class ErrorsSection : public Section<ErrorsSlice> {
public:
    explicit ErrorsSection(std::function<void(const CardAction&)> onAction, ConflictCardLinks links = {},
                           QWidget* parent = nullptr);

protected:
    void render(const ErrorsSlice& slice) override;

private:
    QWidget* cardView(const ErrorCard& card);
    QWidget* cardButton(const QString& label, std::function<void()> onTap);
    QWidget* productLink(const QString& name, const QString& productId);
    std::function<void(const CardAction&)> _onAction;
    ConflictCardLinks _links;
    QBoxLayout* _cards = nullptr;
};

}  // namespace marvo::order_view
