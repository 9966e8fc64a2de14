#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shared/domain/order_entity.h"

namespace marvo {

class KeyValueStore;

// What this device knows of the fiscal transaction of one order (its external id is the order
// id): "sent" once it is about to leave (the outcome may be unknown), "answered" with the receipt
// the service gave; either with the content it carried (the goods and the money, as the payment
// reads them), since the service keeps one receipt per external id and answers any later request
// under it with that receipt. Kept in the settings store, so it survives a crash between the
// fiscal answer and the local write; forgotten once the paid order is stored.
class FiscalTransactionJournal {
public:
    enum class State { sent, answered };
    struct Entry {
        State state = State::sent;
        std::optional<EposInfoEntity> info;
        std::optional<QString> content;  // none in an entry an earlier build wrote
    };

    explicit FiscalTransactionJournal(KeyValueStore& store) : _store(store) {}

    [[nodiscard]] std::optional<Entry> find(const QString& orderId) const;
    // The orders whose transaction is journalled and not yet settled by their paid write, sorted.
    [[nodiscard]] QStringList orderIds() const;
    QCoro::Task<> markSent(QString orderId, QString content);
    QCoro::Task<> markAnswered(QString orderId, EposInfoEntity info, QString content);
    QCoro::Task<> forget(QString orderId);

    [[nodiscard]] static QString keyOf(const QString& orderId) { return QStringLiteral("fiscalTransaction:") + orderId; }

private:
    KeyValueStore& _store;
};

}  // namespace marvo
