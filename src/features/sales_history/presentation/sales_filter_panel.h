#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

#include "features/sales_history/domain/sales_history_entities.h"
#include "shared/domain/payment_type_entity.h"
#include "shared/domain/shop_entity.h"
#include "shared/domain/user_entity.h"

namespace marvo {
class CustomButton;
class CustomTextField;
}

namespace marvo {
class NumberFieldWatch;
}

namespace marvo::sales_history {

// The filter panel over a working copy of the applied filter: shops (for a user who may see other
// shops), payment types, receipt total bounds, seller, cashier and the fiscal kind. Apply hands
// the copy over; Reset hands an empty filter.
class SalesFilterPanel final : public QWidget {
public:
    struct Params {
        std::vector<ShopEntity> shops;
        bool chooseShops = false;
        std::vector<PaymentTypeEntity> paymentTypes;
        std::vector<UserEntity> users;
        FilterModel filter;
        std::function<void(FilterModel)> onApply;
    };
    explicit SalesFilterPanel(Params params, QWidget* parent = nullptr);

    // A typed bound: the text without white space as a number within the range of amount fields;
    // anything else is no bound (a text a bound field refuses holds up Apply besides).
    [[nodiscard]] static std::optional<double> boundOf(const QString& text);
    [[nodiscard]] const FilterModel& edited() const { return *_edited; }

private:
    [[nodiscard]] QWidget* multiPicker(std::vector<Option> options, std::vector<Option> FilterModel::*chosen,
                                       const char* label, const char* hint);
    [[nodiscard]] CustomTextField* sumField(const char* label, std::optional<double> FilterModel::*bound);
    [[nodiscard]] QWidget* userPicker(const char* label, const char* hint, std::optional<Option> FilterModel::*chosen);
    [[nodiscard]] QWidget* transactionTypeRow();
    void restyleReset();

    Params _p;
    std::shared_ptr<FilterModel> _edited;
    CustomButton* _reset = nullptr;
    std::vector<CustomButton*> _kinds;
    std::vector<NumberFieldWatch*> _bounds;
};

}  // namespace marvo::sales_history
