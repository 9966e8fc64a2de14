#include "features/price_tags/data/app_settings_price_tag_choices.h"

#include "features/main_window/public/app_settings_repository.h"

namespace marvo {

QCoro::Task<std::optional<QString>> AppSettingsPriceTagChoices::templateId() {
    auto reading = _settings.getSettings();
    const AppSettingsEntity settings = co_await reading;
    co_return settings.priceTagId;
}

QCoro::Task<PriceTagQuantityMode> AppSettingsPriceTagChoices::quantityMode() {
    auto reading = _settings.getSettings();
    const AppSettingsEntity settings = co_await reading;
    co_return settings.priceTagQuantityMode;
}

QCoro::Task<> AppSettingsPriceTagChoices::remember(std::optional<QString> templateId,
                                                   std::optional<PriceTagQuantityMode> mode) {
    auto writing = _settings.updatePriceTagPreferences(std::move(templateId), mode);
    co_await writing;
}

}  // namespace marvo
