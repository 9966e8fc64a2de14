#pragma once

#include "features/price_tags/domain/repositories/price_tag_choices.h"

namespace marvo {

class AppSettingsRepository;

// The price-tag choices kept with the application settings.
class AppSettingsPriceTagChoices : public PriceTagChoices {
public:
    explicit AppSettingsPriceTagChoices(AppSettingsRepository& settings) : _settings(settings) {}
    QCoro::Task<std::optional<QString>> templateId() override;
    QCoro::Task<PriceTagQuantityMode> quantityMode() override;
    QCoro::Task<> remember(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode) override;

private:
    AppSettingsRepository& _settings;
};

}  // namespace marvo
