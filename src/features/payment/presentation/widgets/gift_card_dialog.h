#pragma once

#include <QWidget>

#include <functional>

#include "core/async/stream.h"
#include "shared/domain/request_progress.h"

class QLineEdit;

namespace marvo {

class CustomButton;
class MakePaymentBloc;

// Takes a gift card's code and asks the payment controller to look it up. Closes with true when
// the card was added; a failure is shown and the dialog stays open for another try.
class GiftCardDialog : public QWidget {
public:
    explicit GiftCardDialog(MakePaymentBloc& bloc, QWidget* parent = nullptr);
    std::function<void(bool)> onClose;

    [[nodiscard]] QLineEdit* codeField() const { return _code; }
    [[nodiscard]] CustomButton* addButton() const { return _add; }

private:
    void submit();
    void render();

    MakePaymentBloc& _bloc;
    QLineEdit* _code;
    CustomButton* _add;
    Subscription _subscription;  // the state: the add button's look
    Subscription _outcomes;      // the look-up's answer, once
};

}  // namespace marvo
