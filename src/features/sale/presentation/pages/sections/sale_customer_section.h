#pragma once

#include <QString>

#include <functional>

#include "core/presentation/page.h"
#include "core/shared_ui/styles/app_tokens.h"

class QLabel;
class QLineEdit;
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
    bool operator==(const SaleCustomerSlice&) const = default;
};

// The customer block: the search field with its state and matches, or the chosen customer's tile.
class SaleCustomerSection : public Section<SaleCustomerSlice> {
public:
    struct Actions {
        std::function<void(QString query, bool submitted)> search;  // after a pause, or at once on Enter
        std::function<void()> remove;
        std::function<void()> create;
    };
    explicit SaleCustomerSection(Actions actions, QWidget* parent = nullptr);

    // The search's outcome, shown under the field: a state line and the rows of the matches.
    void clearMatches(bool later = false);
    void addMatch(QWidget* row);
    void setSearchState(const QString& text, Tone tone);

    [[nodiscard]] QLineEdit* field() const { return _field; }
    [[nodiscard]] QLabel* stateLabel() const { return _state; }
    [[nodiscard]] QWidget* tile() const { return _tile; }
    [[nodiscard]] CustomButton* createButton() const { return _create; }

protected:
    void render(const SaleCustomerSlice& slice) override;

private:
    Actions _actions;
    CustomTextField* _box;
    QLineEdit* _field;
    QLabel* _state;
    QWidget* _results;
    QBoxLayout* _matches = nullptr;
    QWidget* _tile;
    QLabel* _name;
    CustomButton* _remove;
    CustomButton* _create;
    QTimer* _pause;
};

}  // namespace marvo
