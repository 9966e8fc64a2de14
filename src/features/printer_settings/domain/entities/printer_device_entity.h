#pragma once

#include <QString>

#include <optional>
#include <vector>

namespace marvo {

// One system printer: `url` is what is saved and handed to the print service.
struct PrinterDeviceEntity {
    QString url;
    QString name;
    bool isDefault = false;
    bool operator==(const PrinterDeviceEntity&) const = default;
};

// The system printers and the two printers that the saved choices resolve to among them.
struct PrinterDevicesEntity {
    std::vector<PrinterDeviceEntity> printers;
    std::optional<QString> receiptPrinterUrl;
    std::optional<QString> priceTagPrinterUrl;
    bool operator==(const PrinterDevicesEntity&) const = default;
};

}  // namespace marvo
