#pragma once

#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

#include "core/presentation/cubit.h"
#include "features/main_window/public/app_settings_entity.h"

namespace marvo {

class AppSettingsRepository;

struct AppSettingsState {
    bool isLoading = false;
    AppSettingsEntity settings;
    std::optional<QString> pendingLocaleCode;
    bool operator==(const AppSettingsState&) const = default;
};

// The chosen language was stored: the interface switches to it.
struct LocaleSavedEffect {
    QString localeCode;
    bool operator==(const LocaleSavedEffect&) const = default;
};
// A read or write of the settings failed (the state is back to what was stored).
struct AppSettingsFailedEffect {
    QString message;
    bool operator==(const AppSettingsFailedEffect&) const = default;
};
using AppSettingsEffect = std::variant<LocaleSavedEffect, AppSettingsFailedEffect>;

// The device preferences for the main window's pages, with the language chosen but not yet saved.
class AppSettingsCubit : public Cubit<AppSettingsState, AppSettingsEffect> {
public:
    explicit AppSettingsCubit(std::shared_ptr<AppSettingsRepository> repository)
        : Cubit(AppSettingsState{}), _repository(std::move(repository)) {}
    QCoro::Task<> loadSettings();
    void setPendingLocaleCode(QString code);
    QCoro::Task<> saveLocale();
    QCoro::Task<> setReadScaleWeight(bool value);

private:
    void reportFailure(const std::exception_ptr& error, AppSettingsState next, const Emit& emit);
    std::shared_ptr<AppSettingsRepository> _repository;
};

}  // namespace marvo
