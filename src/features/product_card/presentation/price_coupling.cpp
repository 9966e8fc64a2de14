#include "features/product_card/presentation/price_coupling.h"

#include <QLineEdit>

#include "core/utils/extensions/parse_extensions.h"
#include "features/product_card/domain/product_codes.h"

namespace marvo::product_card {

namespace {

// The range of a card's number field: a written markup goes below zero when the retail price is
// under the cost, and reads back so.
FieldNumber reading(const QLineEdit* field, bool signedValue) {
    return field ? ParseExtensions::readFieldNumber(field->text(), signedValue ? -ParseExtensions::maxFieldNumber : 0) : FieldNumber{};
}
double amountIn(const QLineEdit* field) { return reading(field, false).value; }
double markupIn(const QLineEdit* field) { return reading(field, true).value; }
// A text the card refuses drives nothing: read as 0 it would write another figure beside it.
bool refused(const QLineEdit* field, bool signedValue = false) { return reading(field, signedValue).refused(); }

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
    write(_retail, _wroteRetail, ParseExtensions::fieldNumberText(retailFromMarkup(amountIn(_supply), markupIn(_markup), _rate)));
}

void PriceCoupling::fromRetail() {
    if (_writing || !_markup) return;
    if (refused(_supply) || refused(_retail)) {
        takeBack(_markup, _wroteMarkup);
        return;
    }
    write(_markup, _wroteMarkup, ParseExtensions::fieldNumberText(markupFromRetail(amountIn(_supply), amountIn(_retail), _rate)));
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
