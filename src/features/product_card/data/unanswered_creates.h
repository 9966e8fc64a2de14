#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace marvo {
class LocalStorage;
}

namespace marvo::product_card {

// A product creation sent online whose answer never came: the back office may hold the card.
struct UnansweredCreate {
    QString barcode;  // trimmed, as sent
    QString sku;      // trimmed, as sent
    QString name;     // trimmed, as sent
    QDateTime sentAtUtc;
    bool operator==(const UnansweredCreate&) const = default;
};

// The unanswered creations of the signed-in company, one per barcode, kept in the settings store:
// a closed sheet, another sheet and the next run still know of them, until the server answers a
// creation of the barcode or the card is found on it. The earliest sending is kept.
class UnansweredCreates {
public:
    explicit UnansweredCreates(LocalStorage& settings) : _settings(settings) {}
    [[nodiscard]] std::optional<UnansweredCreate> find(const QString& barcode) const;
    QCoro::Task<> remember(UnansweredCreate create);
    QCoro::Task<> forget(QString barcode);

private:
    LocalStorage& _settings;
};

}  // namespace marvo::product_card
