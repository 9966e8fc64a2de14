#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

#include "features/printer_settings/domain/entities/printer_device_entity.h"

namespace marvo {

class SystemPrintService;

// The system printers, with the saved receipt and price-tag printers resolved among them (the
// saved one, else the default, else the first). Nothing is written back.
class PrinterDeviceLocalSource {
public:
    explicit PrinterDeviceLocalSource(SystemPrintService& printers) : _printers(printers) {}
    QCoro::Task<PrinterDevicesEntity> getDevices(std::optional<QString> priceTagPrinterUrl,
                                                 std::optional<QString> receiptPrinterUrl);

private:
    SystemPrintService& _printers;
};

}  // namespace marvo
