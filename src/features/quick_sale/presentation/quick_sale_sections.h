#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/presentation/page.h"
#include "features/quick_sale/domain/grocery_cheque.h"

class QBoxLayout;

namespace marvo {

// Why the active cheque may not take a client / a cheque discount now: a message key, or none.
[[nodiscard]] std::optional<QString> clientChoiceRefusal(ChequeSaleType type);
[[nodiscard]] std::optional<QString> chequeDiscountRefusal(const GroceryChequeEntity& cheque);

// The customers the client search found, one button each.
class ClientResults : public Section<std::vector<CustomerEntity>> {
public:
    explicit ClientResults(std::function<void(const CustomerEntity&)> chosen, QWidget* parent = nullptr);
    [[nodiscard]] int shown() const { return _shown; }

protected:
    void render(const std::vector<CustomerEntity>& found) override;

private:
    std::function<void(const CustomerEntity&)> _chosen;
    QBoxLayout* _rows = nullptr;
    int _shown = 0;
};

}  // namespace marvo
