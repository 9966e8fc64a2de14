#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/printing/documents/generated_pdf_file.h"
#include "features/printing/public/orders_report_document.h"
#include "shared/domain/cheque_entity.h"
#include "shared/domain/order_entity.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

class Clock;
class ReceiptLogoLoader;

// What the printed documents read from the local store. Never the server.
class ReceiptDataSource {
public:
    virtual ~ReceiptDataSource() = default;
    virtual QCoro::Task<std::optional<OrderEntity>> order(QString orderId) = 0;
    virtual QCoro::Task<std::optional<ShopEntity>> shop(QString shopId) = 0;
    virtual QCoro::Task<std::optional<ChequeEntity>> cheque(QString chequeId) = 0;
    // First and last name of a stored user.
    virtual QCoro::Task<std::optional<std::pair<QString, QString>>> userName(QString userId) = 0;
    [[nodiscard]] virtual std::optional<QString> setting(const QString& key) const = 0;
};

// Renders the printed documents: the sale receipt of an order and the orders (shift) report,
// each on the receipt roll. Keeps no state between calls. The times it prints are the shop's
// (the "timeZone" setting over `clock`, the process's clock when none is given).
class AppFiles {
public:
    AppFiles(ReceiptDataSource& source, ReceiptLogoLoader& logos, const Clock* clock = nullptr)
        : _source(source), _logos(logos), _clock(clock) {}

    // The receipt of `order`, or of the stored order `orderId` when no order is given; none
    // when the order cannot be found or the document cannot be made (logged).
    QCoro::Task<std::optional<GeneratedPdfFile>> orderReceiptFile(std::optional<OrderEntity> order,
                                                                  std::optional<QString> orderId, int paperSizeMm);
    QCoro::Task<std::optional<QByteArray>> orderReceipt(int paperSizeMm, std::optional<OrderEntity> order,
                                                        std::optional<QString> orderId);

    // The report of the period with the figures of `stats`; none when it cannot be made.
    QCoro::Task<std::optional<GeneratedPdfFile>> ordersReportReceiptFile(QDateTime start, QDateTime end,
                                                                         OrdersStatsEntity stats, int paperSizeMm);
    QCoro::Task<std::optional<QByteArray>> ordersReportReceipt(QDateTime start, QDateTime end, OrdersStatsEntity stats,
                                                               int paperSizeMm);

private:
    [[nodiscard]] QDateTime shopNow() const;

    ReceiptDataSource& _source;
    ReceiptLogoLoader& _logos;
    const Clock* _clock;
};

}  // namespace marvo
