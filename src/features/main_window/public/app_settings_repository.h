#pragma once

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

#include "features/main_window/public/app_settings_entity.h"

namespace marvo {

class UnknownPrinterTypeException : public std::runtime_error {
public:
    UnknownPrinterTypeException() : std::runtime_error("the stored printer type is unknown") {}
};

class AppSettingsRepository {
public:
    virtual ~AppSettingsRepository() = default;
    virtual QCoro::Task<AppSettingsEntity> getSettings() = 0;
    // Writes the scale switch, the language and the printer type (not the price-tag columns).
    virtual QCoro::Task<> updateSettings(AppSettingsEntity settings) = 0;
    virtual QCoro::Task<> updatePriceTagPreferences(std::optional<QString> templateId,
                                                    std::optional<PriceTagQuantityMode> mode) = 0;
};

}  // namespace marvo
