#pragma once

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>
#include <stdexcept>

#include "features/main_window/public/app_settings_entity.h"

namespace marvo {

class AppSettingsDao;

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

// The device settings over the settings table, keeping `dao` for as long as the repository lives.
[[nodiscard]] std::shared_ptr<AppSettingsRepository> appSettingsRepositoryOver(std::shared_ptr<AppSettingsDao> dao);

}  // namespace marvo
