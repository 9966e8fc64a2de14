#include "features/product_card/presentation/price_coupling.h"

#include <QLineEdit>

#include "features/product_card/domain/product_codes.h"
#include "features/product_card/presentation/card_refusal_text.h"

namespace marvo::product_card {

namespace {

double amountIn(const QLineEdit* field) { return field ? parseAmount(field->text(), cardDecimalSeparator()).value_or(0) : 0; }
// A written markup goes below zero when the retail price is under the cost: it reads back so.
double markupIn(const QLineEdit* field) { return field ? parseMarkup(field->text(), cardDecimalSeparator()).value_or(0) : 0; }
// A text the card refuses drives nothing: read as 0 it would write another figure beside it.
bool refused(const QLineEdit* field, bool signedValue = false) {
    return field && readCardNumber(field->text(), cardDecimalSeparator(), signedValue).refused();
}

}  // namespace

PriceCoupling::PriceCoupling(QLineEdit* supply, QLineEdit* markup, QLineEdit* retail, QObject* parent)
    : QObject(parent), _supply(supply), _markup(markup), _retail(retail) {
    connect(supply, &QLineEdit::textEdited, this, [this] { fromSupplyAndMarkup(); });
    connect(markup, &QLineEdit::textEdited, this, [this] { fromSupplyAndMarkup(); });
    connect(retail, &QLineEdit::textEdited, this, [this] { fromRetail(); });
}

void PriceCoupling::fromSupplyAndMarkup() {
    if (_writing || !_retail || refused(_supply) || refused(_markup, true)) return;
    _writing = true;
    _retail->setText(cardNumberText(retailFromMarkup(amountIn(_supply), markupIn(_markup), _rate), cardDecimalSeparator()));
    _writing = false;
}

void PriceCoupling::fromRetail() {
    if (_writing || !_markup || refused(_supply) || refused(_retail)) return;
    _writing = true;
    _markup->setText(cardNumberText(markupFromRetail(amountIn(_supply), amountIn(_retail), _rate), cardDecimalSeparator()));
    _writing = false;
}

}  // namespace marvo::product_card
