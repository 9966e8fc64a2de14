#pragma once

#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

namespace marvo {
class MarvoSqliteDatabase;
}

namespace marvo::product_card {

// A product creation sent online whose answer has not come (yet): the back office may hold the card.
struct UnansweredCreate {
    QString barcode;  // trimmed, as sent
    QString sku;      // trimmed, as sent
    QString name;     // trimmed, as sent
    QDateTime sentAtUtc;
    bool operator==(const UnansweredCreate&) const = default;
};

// The unanswered creations of one company, one per barcode, kept in the database with the other
// requests in doubt: written before the card goes out, so that a lost answer, a closed sheet, a
// sign-out or the program's end leaves it known, until the server answers a creation of the
// barcode or the card is found on it. The earliest sending is kept.
class UnansweredCreates {
public:
    UnansweredCreates(MarvoSqliteDatabase& db, QString companyId, QString userId)
        : _db(db), _companyId(std::move(companyId)), _userId(std::move(userId)) {}
    QCoro::Task<std::optional<UnansweredCreate>> find(QString barcode);
    // Every one of the company, oldest first.
    QCoro::Task<std::vector<UnansweredCreate>> all();
    QCoro::Task<> remember(UnansweredCreate create);
    QCoro::Task<> forget(QString barcode);

    [[nodiscard]] static QString keyOf(const QString& barcode);

private:
    MarvoSqliteDatabase& _db;
    QString _companyId;
    QString _userId;
};

}  // namespace marvo::product_card
