#pragma once

#include <QString>

#include <stdexcept>

namespace marvo::product_card {

// A card made without the server lacks what it needs to be told apart or measured.
class LocalProductValidationException : public std::runtime_error {
public:
    enum class Reason { skuAndBarcodeRequired, measurementUnitRequired };
    explicit LocalProductValidationException(Reason reason)
        : std::runtime_error(reason == Reason::skuAndBarcodeRequired ? "LocalProductValidationException: skuAndBarcodeRequired"
                                                                     : "LocalProductValidationException: measurementUnitRequired"),
          _reason(reason) {}
    [[nodiscard]] Reason reason() const { return _reason; }

private:
    Reason _reason;
};

// Another local product of the company already holds the card's SKU and barcode.
class LocalDuplicateProductException : public std::runtime_error {
public:
    explicit LocalDuplicateProductException(QString existingProductId)
        : std::runtime_error("LocalDuplicateProductException: the SKU and barcode already belong to " +
                             existingProductId.toStdString()),
          _existing(std::move(existingProductId)) {}
    [[nodiscard]] const QString& existingProductId() const { return _existing; }

private:
    QString _existing;
};

// The card made offline is waiting to be sent, is being sent or was delivered: it cannot be
// changed or deleted now.
class OfflineProductLockedException : public std::runtime_error {
public:
    explicit OfflineProductLockedException(QString productId)
        : std::runtime_error("OfflineProductLockedException: " + productId.toStdString()), _id(std::move(productId)) {}
    [[nodiscard]] const QString& productId() const { return _id; }

private:
    QString _id;
};

// The deletion of a refused card was refused because unsent sales still need it.
class OfflineProductStillNeededException : public std::runtime_error {
public:
    OfflineProductStillNeededException(QString productId, int unsentOrders)
        : std::runtime_error("OfflineProductStillNeededException: " + productId.toStdString()),
          _id(std::move(productId)), _orders(unsentOrders) {}
    [[nodiscard]] const QString& productId() const { return _id; }
    [[nodiscard]] int unsentOrders() const { return _orders; }

private:
    QString _id;
    int _orders;
};

// An earlier creation of the barcode went unanswered and the back office could not be asked
// whether it made the card: nothing is sent or queued until it can be, so no second card is made.
class ProductCreateUnsettledException : public std::runtime_error {
public:
    explicit ProductCreateUnsettledException(QString barcode)
        : std::runtime_error("ProductCreateUnsettledException: " + barcode.toStdString()), _barcode(std::move(barcode)) {}
    [[nodiscard]] const QString& barcode() const { return _barcode; }

private:
    QString _barcode;
};

// A link of the barcode to the card went unanswered and the back office has not shown it on the
// card (yet), or could not be asked: the next attempt looks first, so the link is made once.
class ProductLinkUnsettledException : public std::runtime_error {
public:
    explicit ProductLinkUnsettledException(QString barcode)
        : std::runtime_error("ProductLinkUnsettledException: " + barcode.toStdString()), _barcode(std::move(barcode)) {}
    [[nodiscard]] const QString& barcode() const { return _barcode; }

private:
    QString _barcode;
};

// The back office answered the write with a refusal; `message` is its reason (may be empty).
class ProductCardRefusedException : public std::runtime_error {
public:
    explicit ProductCardRefusedException(QString message)
        : std::runtime_error("ProductCardRefusedException: " + message.toStdString()), _message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};

}  // namespace marvo::product_card
