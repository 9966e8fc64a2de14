/*
 * Converts invoice statuses to and from their text and prints an invoice in readable form. Both
 * directions search the same table, so a status reads back as it was written, and whatever the
 * table lacks becomes unknown instead of an error.
 */
#include "features/payment/public/marvo_pay_entities.h"

#include <array>
#include <utility>

namespace marvo {

namespace {
constexpr std::array statusTexts{
    std::pair{MarvoPayInvoiceStatus::billing, "billing"}, std::pair{MarvoPayInvoiceStatus::draft, "draft"},
    std::pair{MarvoPayInvoiceStatus::error, "error"},     std::pair{MarvoPayInvoiceStatus::progress, "progress"},
    std::pair{MarvoPayInvoiceStatus::revert, "revert"},   std::pair{MarvoPayInvoiceStatus::success, "success"},
    std::pair{MarvoPayInvoiceStatus::unknown, "unknown"},
};

QString orNull(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
}  // namespace

MarvoPayInvoiceStatus parseMarvoPayInvoiceStatus(const QString& text) {
    // The comparison is exact and case-sensitive: "success" is found, while "Success" falls
    // through to unknown.
    for (const auto& [status, wire] : statusTexts)
        if (text == QLatin1String(wire)) return status;
    return MarvoPayInvoiceStatus::unknown;
}

QString marvoPayInvoiceStatusText(MarvoPayInvoiceStatus status) {
    for (const auto& [s, wire] : statusTexts)
        if (s == status) return QString::fromLatin1(wire);
    return QStringLiteral("unknown");
}

QString MarvoPayInvoiceEntity::toString() const {
    // An absent optional prints as null, which keeps it apart from a real value: amountCoins of 0
    // prints 0, and withOfd has three outcomes, true, false and null.
    return QStringLiteral("MarvoPayInvoiceEntity(uuid: %1, checkoutUrl: %2, orderId: %3, status: %4, receiptUrl: %5, "
                          "paymentSystem: %6, amountCoins: %7, withOfd: %8)")
        .arg(uuid, checkoutUrl, orNull(orderId),
             status ? QStringLiteral("MarvoPayInvoiceStatus.") + marvoPayInvoiceStatusText(*status) : QStringLiteral("null"),
             orNull(receiptUrl), orNull(paymentSystem),
             amountCoins ? QString::number(*amountCoins) : QStringLiteral("null"),
             withOfd ? (*withOfd ? QStringLiteral("true") : QStringLiteral("false")) : QStringLiteral("null"));
}

}  // namespace marvo
