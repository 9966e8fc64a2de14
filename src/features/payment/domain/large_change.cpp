/*
 * Decides whether a sale's change looks mistyped by holding it against the total and a fixed table
 * of top notes.
 */
#include "features/payment/domain/large_change.h"

#include <QHash>

namespace marvo {

std::optional<double> largestBanknote(const QString& currency) {
    static const QHash<QString, double> notes{
        {QStringLiteral("UZS"), 200000}, {QStringLiteral("USD"), 100},  {QStringLiteral("EUR"), 500},
        {QStringLiteral("RUB"), 5000},   {QStringLiteral("KZT"), 20000}, {QStringLiteral("KGS"), 5000},
        {QStringLiteral("TJS"), 500},
    };
    const auto it = notes.constFind(currency.trimmed().toUpper());
    if (it == notes.constEnd()) return std::nullopt;
    return *it;
}

bool changeAsksFirst(double total, double change, const QString& currency) {
    // Written as negations so that NaN never asks. In USD with a total of 20, change of 90 passes
    // and 150 asks.
    if (!(total > 0) || !(change > total)) return false;
    const auto note = largestBanknote(currency);
    return !note || change > *note;
}

}  // namespace marvo
