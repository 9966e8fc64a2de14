#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace marvo {

// The fiscal receipt of the order was registered, or may have been, for other goods or money than
// the payment now carries. The fiscal module keeps one receipt per order and answers any later
// request for the order with that one, so the payment is stored only as that receipt says.
class ReceiptRegisteredOtherwise : public std::runtime_error {
public:
    explicit ReceiptRegisteredOtherwise(const QString& text) : std::runtime_error(text.toStdString()), _text(text) {}
    [[nodiscard]] const QString& text() const { return _text; }

private:
    QString _text;
};
// The cashier's text of a ReceiptRegisteredOtherwise; none for any other failure.
[[nodiscard]] std::optional<QString> receiptRegisteredOtherwise(const std::exception_ptr& error);

// What the payment controller reads of a failed back-office call, without the error types of the
// transport: the back office's own text when it sent one.
[[nodiscard]] std::optional<QString> backOfficeMessage(const std::exception_ptr& error);
// Whether a gift card lookup failed because the back office knows no such card.
[[nodiscard]] bool isGiftCardNotFound(const std::exception_ptr& error);

}  // namespace marvo
