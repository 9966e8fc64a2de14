#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include "features/payment/public/marvo_pay_entities.h"

class QLabel;

namespace marvo {

class CustomButton;

// Why a QR payment through the payment service cannot go ahead with the shop's fiscalisation
// settings: a warning sign, the title, one centred paragraph whose middle part is the red accent,
// the support phone in a dashed box, and the close button. A tap beside it closes it too.
class FiscalizationWarningDialog : public QWidget {
public:
    FiscalizationWarningDialog(FiscalizationWarning warning, QString supportPhone, QWidget* parent = nullptr);

    // Shows the dialog over `context` and returns when it has closed.
    static QCoro::Task<> open(QWidget* context, FiscalizationWarning warning, QString supportPhone);

    // The translation keys of the paragraph's three parts for a kind of warning.
    [[nodiscard]] static QStringList textKeys(FiscalizationWarning warning);

    [[nodiscard]] QLabel* text() const { return _text; }
    [[nodiscard]] QLabel* phone() const { return _phone; }
    [[nodiscard]] CustomButton* closeButton() const { return _close; }

private:
    QLabel* _text;
    QLabel* _phone;
    CustomButton* _close;
};

}  // namespace marvo
