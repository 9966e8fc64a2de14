#pragma once

#include <QWidget>

#include <functional>
#include <optional>

#include "shared/domain/order_entity.h"
#include "shared/presentation/components/customer/customer_search.h"

namespace marvo {
class CustomButton;
}

namespace marvo::order_view {

// The customer the back office deleted, as the order stored it: its id, its full name as the
// first name and its phones.
[[nodiscard]] CustomerEntity deletedCustomerOf(const OrderEntity& order);
// First name, one blank and last name, each missing part empty, trimmed.
[[nodiscard]] QString displayNameOf(const CustomerEntity& customer);

// The side sheet where the cashier picks the customer that takes a deleted one's place on the
// order: the search, the deleted customer and why the order needs another one. Apply is open
// while a customer is chosen and hands it over with the deleted one.
class ChangeClientSheet : public QWidget {
public:
    struct Params {
        OrderEntity order;
        CustomerSearchSource search;
        std::function<void(const CustomerEntity& chosen, const CustomerEntity& deleted)> onApply;
        std::function<void()> onClose;
    };
    explicit ChangeClientSheet(Params params, QWidget* parent = nullptr);

    [[nodiscard]] CustomerSearch* search() const { return _search; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }

private:
    void choose(std::optional<CustomerEntity> customer);

    Params _p;
    CustomerEntity _deleted;
    std::optional<CustomerEntity> _chosen;
    CustomerSearch* _search = nullptr;
    CustomButton* _apply = nullptr;
};

// The question before the customer is replaced: the debt that moves, the deleted and the new
// customer side by side. Closes its dialog with 1 when confirmed, 0 otherwise.
class ChangingClientAlertDialog : public QWidget {
public:
    ChangingClientAlertDialog(const CustomerEntity& customer, const CustomerEntity& deletedCustomer, double debtAmount,
                              const QString& currency, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _confirm = nullptr;
    CustomButton* _cancel = nullptr;
};

}  // namespace marvo::order_view
