#pragma once

#include <QString>

#include <memory>
#include <optional>
#include <variant>

#include "core/presentation/cubit.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/main_window/public/app_settings_entity.h"

class QComboBox;
class QLabel;
class QMenu;

namespace marvo {

class AppSettingsRepository;
class CustomButton;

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

// The offered interface languages, in menu order.
struct AppLanguage {
    const char* code;
    const char* label;
    [[nodiscard]] static const AppLanguage& byCode(const QString& code);
};

// The language choice on "/profileSettings".
class ProfileSettingsPage : public Page<AppSettingsCubit> {
    Q_OBJECT
public:
    // `switchLanguage` changes the interface language (the localisation's locale).
    ProfileSettingsPage(std::shared_ptr<AppSettingsCubit> cubit, std::function<void(const QString&)> switchLanguage,
                        QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* saveButton() const { return _save; }
    [[nodiscard]] QLabel* languageBox() const { return _box; }
    void choose(const QString& code);
    QMenu* openMenu();

    ~ProfileSettingsPage() override;

protected:
    void render(const AppSettingsState& state) override;
    void onEffect(const AppSettingsEffect& effect) override;

private:
    std::function<void(const QString&)> _switchLanguage;
    CustomButton* _save;
    QLabel* _box;
    TaskScope _tasks;
};

}  // namespace marvo
