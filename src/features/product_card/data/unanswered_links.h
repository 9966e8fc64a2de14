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

// A barcode sent to the back office to be added to a card, whose answer has not come (yet): the
// card on the server may hold it.
struct UnansweredLink {
    QString productId;
    QString barcode;
    QDateTime sentAtUtc;
    bool operator==(const UnansweredLink&) const = default;
};

// The unanswered links of one company, kept in the database with the other requests in doubt:
// written before the link goes out and kept, through a closed sheet, a sign-out or a restart,
// until the server answers a link of the barcode to the card or the card is found holding it.
class UnansweredLinks {
public:
    UnansweredLinks(MarvoSqliteDatabase& db, QString companyId, QString userId)
        : _db(db), _companyId(std::move(companyId)), _userId(std::move(userId)) {}
    QCoro::Task<std::optional<UnansweredLink>> find(QString productId, QString barcode);
    QCoro::Task<std::vector<UnansweredLink>> all();
    QCoro::Task<> remember(UnansweredLink link);
    QCoro::Task<> forget(QString productId, QString barcode);

    [[nodiscard]] static QString keyOf(const QString& productId, const QString& barcode);

private:
    MarvoSqliteDatabase& _db;
    QString _companyId;
    QString _userId;
};

}  // namespace marvo::product_card
