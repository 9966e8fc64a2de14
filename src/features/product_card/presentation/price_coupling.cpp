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
    // A field the cashier types into holds the cashier's figure, none of the coupling's.
    connect(markup, &QLineEdit::textEdited, this, [this] {
        _wroteMarkup.clear();
        fromSupplyAndMarkup();
    });
    connect(retail, &QLineEdit::textEdited, this, [this] {
        _wroteRetail.clear();
        fromRetail();
    });
}

void PriceCoupling::fromSupplyAndMarkup() {
    if (_writing || !_retail) return;
    if (refused(_supply) || refused(_markup, true)) {
        takeBack(_retail, _wroteRetail);
        return;
    }
    write(_retail, _wroteRetail, cardNumberText(retailFromMarkup(amountIn(_supply), markupIn(_markup), _rate), cardDecimalSeparator()));
}

void PriceCoupling::fromRetail() {
    if (_writing || !_markup) return;
    if (refused(_supply) || refused(_retail)) {
        takeBack(_markup, _wroteMarkup);
        return;
    }
    write(_markup, _wroteMarkup, cardNumberText(markupFromRetail(amountIn(_supply), amountIn(_retail), _rate), cardDecimalSeparator()));
}

void PriceCoupling::write(QLineEdit* field, QString& wrote, const QString& text) {
    _writing = true;
    field->setText(text);
    wrote = text;
    _writing = false;
}

void PriceCoupling::takeBack(QLineEdit* field, QString& wrote) {
    // Only the figure this coupling wrote, still as it wrote it: what the cashier typed stays.
    if (wrote.isEmpty() || field->text() != wrote) return;
    write(field, wrote, QString());
}

}  // namespace marvo::product_card
