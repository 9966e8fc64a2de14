/*
 * Declares the page that shows the chosen language and offers the others in a menu, driven by the
 * state and effects of AppSettingsCubit.
 */
#pragma once

#include <QString>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/main_window/public/app_settings_cubit.h"

class QComboBox;
class QLabel;
class QMenu;

namespace marvo {

class CustomButton;

// The offered interface languages, in menu order.
struct AppLanguage {
    const char* code;
    // UTF-8 text, unlike `code`, which byCode compares as Latin-1.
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
    // Only marks the language as pending; nothing is stored until the save button is pressed.
    void choose(const QString& code);
    QMenu* openMenu();

    ~ProfileSettingsPage() override;

protected:
    void render(const AppSettingsState& state) override;
    void onEffect(const AppSettingsEffect& effect) override;

private:
    // May be empty; a successful save then just shows its message.
    std::function<void(const QString&)> _switchLanguage;
    CustomButton* _save;
    QLabel* _box;
    // Loading and saving both run through this scope.
    TaskScope _tasks;
};

}  // namespace marvo
