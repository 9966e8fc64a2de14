#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shared/domain/order_entity.h"

namespace marvo {

class AppFiles;
class Clock;
class KeyValueStore;
class PrinterServiceResolver;

// The fixed two-line sale of the current shop that shows the receipt layout and tests the printer.
// It is sold now on the shop's clock (the "timeZone" setting over `clock`, the process's clock
// when none is given), as a sale paid now is stamped.
class DemoReceiptLocalSource {
public:
    DemoReceiptLocalSource(AppFiles& files, PrinterServiceResolver& resolver, KeyValueStore& store,
                           const Clock* clock = nullptr)
        : _files(files), _resolver(resolver), _store(store), _clock(clock) {}

    QCoro::Task<std::optional<QByteArray>> render(int paperSizeMm);
    QCoro::Task<bool> submit(int paperSizeMm, std::optional<QString> printerUrl);

    // Built anew for each use, sold at `soldAt` (a time on the shop's clock).
    [[nodiscard]] static OrderEntity demoOrder(const std::optional<QString>& currentShopId, const QDateTime& soldAt);

private:
    [[nodiscard]] OrderEntity demoOrderNow() const;

    AppFiles& _files;
    PrinterServiceResolver& _resolver;
    KeyValueStore& _store;
    const Clock* _clock;
};

}  // namespace marvo
