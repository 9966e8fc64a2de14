/*
 * Declares the settings repository that works on a DAO it is given and does not own.
 */
#pragma once

#include "features/main_window/public/app_settings_repository.h"

namespace marvo {

class AppSettingsDao;

class AppSettingsRepositoryImpl final : public AppSettingsRepository {
public:
    explicit AppSettingsRepositoryImpl(AppSettingsDao& dao) : _dao(dao) {}
    QCoro::Task<AppSettingsEntity> getSettings() override;
    QCoro::Task<> updateSettings(AppSettingsEntity settings) override;
    QCoro::Task<> updatePriceTagPreferences(std::optional<QString> templateId,
                                            std::optional<PriceTagQuantityMode> mode) override;

private:
    // Has to outlive this object; appSettingsRepositoryOver() sees to that by holding both.
    AppSettingsDao& _dao;
};

}  // namespace marvo
