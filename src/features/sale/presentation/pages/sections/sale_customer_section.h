#pragma once

#include <QString>

#include <functional>
#include <optional>

#include "core/presentation/page.h"
#include "features/till/public/customer_search_cubit.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QBoxLayout;
class QTimer;

namespace marvo {

class CustomButton;
class CustomTextField;

// What the customer block shows of the sale.
struct SaleCustomerSlice {
    bool hasCustomer = false;
    QString name;
    bool editable = true;  // not while a return or exchange is under way
    bool createOffered = false;
    CustomerSearchState search;  // the matches under the field
    bool operator==(const SaleCustomerSlice&) const = default;
};

// The customer block: the search field with its state and matches, or the chosen customer's tile.
class SaleCustomerSection : public Section<SaleCustomerSlice> {
public:
    struct Actions {
        std::function<void(QString query, bool submitted)> search;  // after a pause, or at once on Enter
        std::function<void()> remove;
        std::function<void()> create;
        std::function<void(const CustomerEntity&)> pick;
        std::function<void(const QString& name)> createNamed;  // the row that creates a customer with the typed name
        std::function<void()> more;  // the matches were scrolled to their end
    };
    explicit SaleCustomerSection(Actions actions, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return _field; }
    [[nodiscard]] QLabel* stateLabel() const { return _state; }
    [[nodiscard]] QWidget* tile() const { return _tile; }
    [[nodiscard]] CustomButton* createButton() const { return _create; }
    // The matches (and the create row) scroll in it, at most a few rows high.
    [[nodiscard]] QScrollArea* results() const { return _scroll; }

protected:
    void render(const SaleCustomerSlice& slice) override;

private:
    void renderSearch(const CustomerSearchState& search);

    Actions _actions;
    std::optional<CustomerSearchState> _drawnSearch;
    CustomTextField* _box;
    QLineEdit* _field;
    QLabel* _state;
    QWidget* _results;
    QScrollArea* _scroll;
    QBoxLayout* _matches = nullptr;
    bool _rendering = false;
    QWidget* _tile;
    QLabel* _name;
    CustomButton* _remove;
    CustomButton* _create;
    QTimer* _pause;
};

}  // namespace marvo
