#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "shared/domain/order_entity.h"

namespace marvo {

class AppFiles;
class KeyValueStore;
class PrinterServiceResolver;

// The fixed two-line sale of the current shop that shows the receipt layout and tests the printer.
class DemoReceiptLocalSource {
public:
    DemoReceiptLocalSource(AppFiles& files, PrinterServiceResolver& resolver, KeyValueStore& store)
        : _files(files), _resolver(resolver), _store(store) {}

    QCoro::Task<std::optional<QByteArray>> render(int paperSizeMm);
    QCoro::Task<bool> submit(int paperSizeMm, std::optional<QString> printerUrl);

    // Built anew for each use, with the current time.
    [[nodiscard]] static OrderEntity demoOrder(const std::optional<QString>& currentShopId);

private:
    AppFiles& _files;
    PrinterServiceResolver& _resolver;
    KeyValueStore& _store;
};

}  // namespace marvo
