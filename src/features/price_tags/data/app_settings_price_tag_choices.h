#pragma once

#include "features/price_tags/domain/repositories/price_tag_choices.h"

namespace marvo {

class AppSettingsDao;

// The price-tag choices in the application settings row.
class AppSettingsPriceTagChoices : public PriceTagChoices {
public:
    explicit AppSettingsPriceTagChoices(AppSettingsDao& dao) : _dao(dao) {}
    QCoro::Task<std::optional<QString>> templateId() override;
    QCoro::Task<PriceTagQuantityMode> quantityMode() override;
    QCoro::Task<> remember(std::optional<QString> templateId, std::optional<PriceTagQuantityMode> mode) override;

private:
    AppSettingsDao& _dao;
};

}  // namespace marvo
