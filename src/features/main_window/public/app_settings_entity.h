#pragma once

#include <QString>

#include <optional>

namespace marvo {

enum class PrinterType { pdf, xprinter };
enum class PriceTagQuantityMode { manual, leftover };

// The device's few preferences kept in the database's one settings row.
struct AppSettingsEntity {
    bool readScaleWeight = false;
    QString localeCode = QStringLiteral("ru");
    PrinterType printerType = PrinterType::pdf;
    std::optional<QString> priceTagId;
    PriceTagQuantityMode priceTagQuantityMode = PriceTagQuantityMode::leftover;
    bool operator==(const AppSettingsEntity&) const = default;
};

}  // namespace marvo
