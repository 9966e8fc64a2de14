#pragma once

#include <QDateTime>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/debts/domain/client_debt_repository.h"
#include "shared/presentation/components/customer/customer_search.h"

namespace marvo {
class CustomButton;
}

namespace marvo {
class NumberFieldWatch;
}

namespace marvo::debts {

// The filter panel of the debts page over a working copy of the applied filter: shops, payment
// types, debt amount bounds, customer, seller and repayment date. Apply hands the copy over (with
// the applied search and status kept); Reset hands the empty filter. The copy lives as long as
// the panel: choices not applied are gone once it closes.
class ClientDebtFilter final : public QWidget {
public:
    struct Params {
        DebtFilterChoices choices;
        ClientDebtsFilterEntity filter;
        CustomerSearchSource customers;
        std::function<void(ClientDebtsFilterEntity)> onApply;
        QDateTime now;  // the repayment dates offered are 1000 days either side of it
    };
    explicit ClientDebtFilter(Params params, QWidget* parent = nullptr);

    // A typed bound: the text without white space as a number within the range of amount fields;
    // anything else is no bound (a text a bound field refuses holds up Apply besides).
    [[nodiscard]] static std::optional<Num> boundOf(const QString& text);
    [[nodiscard]] const ClientDebtsFilterEntity& edited() const { return *_edited; }

private:
    [[nodiscard]] QWidget* multiPicker(std::vector<Option> options, std::vector<Option> ClientDebtsFilterEntity::*chosen,
                                       const char* label, const char* hint);
    [[nodiscard]] QWidget* sumField(const char* label, std::optional<Num> ClientDebtsFilterEntity::*bound, const char* name);
    [[nodiscard]] QWidget* customerPicker();
    [[nodiscard]] QWidget* sellerPicker();
    [[nodiscard]] QWidget* datePicker();
    void restyleReset();

    Params _p;
    std::shared_ptr<ClientDebtsFilterEntity> _edited;
    CustomButton* _reset = nullptr;
    std::vector<NumberFieldWatch*> _bounds;
};

}  // namespace marvo::debts
