#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/presentation/page.h"
#include "features/quick_sale/domain/grocery_cheque.h"
#include "features/quick_sale/presentation/grocery_client_search.h"
#include "features/quick_sale/presentation/grocery_state.h"

class QBoxLayout;

namespace marvo {

namespace layout {
class NamedStack;
}

// Why the active cheque may not take a client / a cheque discount now: a message key, or none.
[[nodiscard]] std::optional<QString> clientChoiceRefusal(ChequeSaleType type);
[[nodiscard]] std::optional<QString> chequeDiscountRefusal(const GroceryChequeEntity& cheque);

// What the client section shows under its search field.
struct ClientSectionSlice {
    enum class Content { nothing, loading, create, nothingFound, results };
    Content content = Content::nothing;
    std::vector<CustomerEntity> found;
    // The customer form is there: the section offers to create a customer.
    bool canCreate = false;
    QString query;  // what the cashier typed, highlighted in the customers found
    QString currency = QStringLiteral("UZS");
    bool operator==(const ClientSectionSlice&) const = default;
};
[[nodiscard]] ClientSectionSlice clientSectionOf(const GroceryClientSearchState& state, const QString& searchText, bool canCreate,
                                                 const QString& currency = QStringLiteral("UZS"));

// Under the client search: the customers found, one button each; a spinner while it searches;
// with nothing typed, the offer to create a customer; with nothing found, a line that says so.
class ClientResults : public Section<ClientSectionSlice> {
public:
    ClientResults(std::function<void(const CustomerEntity&)> chosen, std::function<void()> create, QWidget* parent = nullptr);
    [[nodiscard]] int shown() const { return _shown; }
    [[nodiscard]] QString shownContent() const;

protected:
    void render(const ClientSectionSlice& slice) override;

private:
    std::function<void(const CustomerEntity&)> _chosen;
    QBoxLayout* _rows = nullptr;
    QWidget* _createBlock = nullptr;
    layout::NamedStack* _content = nullptr;
    int _shown = 0;
};

// The quick discounts of the cheque-discount section: the limits' list, or 15, 30, 50 and 75.
[[nodiscard]] std::vector<double> quickDiscountsOf(const GroceryState& state);

// One quick-discount button: its label and the text it puts into the discount field. As a
// percentage it is the percentage; as an amount, the sum to pay after that percentage off.
struct QuickDiscountButton {
    QString label;
    QString text;
    bool operator==(const QuickDiscountButton&) const = default;
};
[[nodiscard]] std::vector<QuickDiscountButton> quickDiscountButtons(const std::vector<double>& discounts, bool amount,
                                                                    double totalBeforeDiscount, const QString& currency);

// The discount field's text as the section keeps it while the cashier types: a percentage above
// 100 becomes "100", an amount above the cheque's total before discount becomes that total; any
// other text stays as typed.
[[nodiscard]] QString clampedDiscountText(const QString& text, DiscountType kind, double totalBeforeDiscount);
// Why APPLY refuses `value` of `kind` (a message key), or none. The switch does not rewrite the
// field, so an amount typed first may stand as a percentage above 100.
[[nodiscard]] std::optional<QString> discountValueRefusal(double value, DiscountType kind, double totalBeforeDiscount);

// The row of quick-discount buttons; a press hands its text on.
class QuickDiscountRow : public Section<std::vector<QuickDiscountButton>> {
public:
    explicit QuickDiscountRow(std::function<void(const QString&)> picked, QWidget* parent = nullptr);

protected:
    void render(const std::vector<QuickDiscountButton>& buttons) override;

private:
    std::function<void(const QString&)> _picked;
    QBoxLayout* _row = nullptr;
};

}  // namespace marvo
