#include "features/quick_sale/presentation/quick_sale_sections.h"

#include <QBoxLayout>

#include "core/shared_ui/layout/layout_builder.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

std::optional<QString> clientChoiceRefusal(ChequeSaleType type) {
    if (type == ChequeSaleType::postponeSale) return QStringLiteral("GROCERY_POSTPONED_CLIENT_CHANGE_UNAVAILABLE");
    if (type != ChequeSaleType::sale) return QStringLiteral("GROCERY_RETURN_CLIENT_CHANGE_UNAVAILABLE");
    return std::nullopt;
}

std::optional<QString> chequeDiscountRefusal(const GroceryChequeEntity& cheque) {
    if (cheque.saleType == ChequeSaleType::postponeSale) return QStringLiteral("GROCERY_POSTPONED_DISCOUNT_CHANGE_UNAVAILABLE");
    if (cheque.saleType == ChequeSaleType::returnSale && cheque.items.empty())
        return QStringLiteral("GROCERY_RETURN_DISCOUNT_CHANGE_UNAVAILABLE");
    return std::nullopt;
}

ClientResults::ClientResults(std::function<void(const CustomerEntity&)> chosen, QWidget* parent)
    : Section(parent), _chosen(std::move(chosen)) {
    setObjectName(QStringLiteral("grocery_client_results"));
    layout::Column{}.spacing(Space::s).margins(Space::none).into(_rows).attachTo(this);
}

void ClientResults::render(const std::vector<CustomerEntity>& found) {
    layout::clear(_rows);
    _shown = 0;
    for (const auto& c : found) {
        QStringList parts{QStringList{c.firstName.value_or(QString()), c.lastName.value_or(QString())}.join(u' ').trimmed()};
        if (c.phoneNumbers && !c.phoneNumbers->empty()) parts << c.phoneNumbers->front();
        auto* row = button(parts.join(QStringLiteral(" · ")), ButtonKind::secondary, [this, c] { _chosen(c); });
        _rows->addWidget(row);
        ++_shown;
    }
}

}  // namespace marvo
