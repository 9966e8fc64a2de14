#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

namespace marvo::product_card {

// Keeps a card form's retail price and markup in step as the cashier types, through the supply
// price converted at the exchange rate: an edit of the supply price or of the markup rewrites the
// retail price, an edit of the retail price rewrites the markup. A blank field counts as 0; a
// text the card refuses writes nothing, and the figure the coupling wrote from the text before it
// is taken back (left, it would stand for a price nobody typed), unless the cashier has typed over
// it since. A rewritten price has its thousands spaced and at most three decimals. The wholesale
// price is not coupled, and a text the form puts in itself (not typed) rewrites nothing.
class PriceCoupling : public QObject {
public:
    PriceCoupling(QLineEdit* supply, QLineEdit* markup, QLineEdit* retail, QObject* parent);
    void setExchangeRate(double rate) { _rate = rate; }

private:
    void fromSupplyAndMarkup();
    void fromRetail();
    void write(QLineEdit* field, QString& wrote, const QString& text);
    void takeBack(QLineEdit* field, QString& wrote);

    QPointer<QLineEdit> _supply;
    QPointer<QLineEdit> _markup;
    QPointer<QLineEdit> _retail;
    double _rate = 1;
    bool _writing = false;  // a field is being rewritten: its own change rewrites nothing back
    QString _wroteRetail;   // the texts last written into each field, to take back
    QString _wroteMarkup;
};

}  // namespace marvo::product_card
