/*
 * Lets the user pick the interface language and stores the choice, from the settings state down to
 * the widgets that show it. A pick in the menu changes only the pending code; the save button
 * writes it through the repository. Saves are optimistic: the new settings are emitted first and
 * put back when the write fails. The page draws itself from the state in render, while the outcome
 * of a save arrives as an effect that switches the language or shows the error.
 */
#include "features/main_window/presentation/profile_settings_page.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/services/crash_reports/crash_reporter.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/main_window/public/app_settings_repository.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {
namespace {

// The first entry is also the fallback of byCode, so reordering the menu changes what an unknown
// code shows. Labels hold non-Latin text and have to be read with fromUtf8.
constexpr AppLanguage languages[] = {{"ru", "Русский"}, {"en", "English"}, {"uz", "O'zbekcha"}};

// An exception_ptr can be inspected only by throwing it again, hence the rethrow and catch. It
// must not be null; callers get here only after a failure was found.
QString textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

class ClickableBox : public PlainLabel {
public:
    std::function<void()> onTap;

protected:
    void mouseReleaseEvent(QMouseEvent*) override {
        if (onTap) onTap();
    }
};

}  // namespace

// An unknown or empty code gives the first entry, so the reference is always valid: "uz" finds the
// third entry, "de" falls back to "ru".
const AppLanguage& AppLanguage::byCode(const QString& code) {
    for (const auto& l : languages)
        if (code == QLatin1String(l.code)) return l;
    return languages[0];
}

// `next` is the state to end in, prepared by the caller. It goes out ahead of the effect, so the
// error message follows the settled state.
void AppSettingsCubit::reportFailure(const std::exception_ptr& error, AppSettingsState next, const Emit& emit) {
    Log::e(QStringLiteral("AppSettingsCubit error"), error);
    CrashReporter::captureException(error, QStringLiteral("AppSettingsCubit"));
    emit(std::move(next));
    emit.effect(AppSettingsFailedEffect{textOf(error)});
}

QCoro::Task<> AppSettingsCubit::loadSettings() {
    auto e = emitter();
    auto next = e.state();
    next.isLoading = true;
    e(next);
    // attempt delivers an error as `failure` instead of throwing it here, so the code after the
    // await also runs then and can clear isLoading.
    auto settingsRead = attempt(_repository->getSettings());
    const Attempt<AppSettingsEntity> loaded = co_await e.guard(std::move(settingsRead));
    // The state is read afresh because it can change during the wait, for instance through
    // setPendingLocaleCode; emitting the earlier copy would undo that.
    next = e.state();
    next.isLoading = false;
    if (loaded.failure) {
        reportFailure(loaded.failure, next, e);
        co_return;
    }
    next.settings = *loaded.value;
    // Pending and stored code start out equal, which keeps the save button disabled until another
    // language is picked.
    next.pendingLocaleCode = loaded.value->localeCode;
    e(next);
}

void AppSettingsCubit::setPendingLocaleCode(QString code) {
    auto next = state();
    next.pendingLocaleCode = std::move(code);
    emit(next);
}

QCoro::Task<> AppSettingsCubit::saveLocale() {
    auto e = emitter();
    const AppSettingsEntity before = e.state().settings;
    // With no pending code the stored one is the target, and the next line ends the save without a
    // write or an effect.
    const QString target = e.state().pendingLocaleCode.value_or(before.localeCode);
    if (target == before.localeCode) co_return;
    auto next = e.state();
    // With "ru" stored and "en" pending, the settings become "en" at once, which also disables the
    // save button during the write; a failure sets both back to "ru".
    next.settings.localeCode = target;
    e(next);
    auto saving = attempt(_repository->updateSettings(next.settings));
    const Attempt<void> saved = co_await e.guard(std::move(saving));
    if (!saved.failure) {
        e.effect(LocaleSavedEffect{target});
        co_return;
    }
    next = e.state();
    next.settings = before;
    next.pendingLocaleCode = before.localeCode;
    reportFailure(saved.failure, next, e);
}

// Optimistic like saveLocale, but success sends no effect, as the new value is already in the
// state. A failure restores the earlier settings and leaves the pending language alone.
QCoro::Task<> AppSettingsCubit::setReadScaleWeight(bool value) {
    auto e = emitter();
    const AppSettingsEntity before = e.state().settings;
    auto next = e.state();
    next.settings.readScaleWeight = value;
    e(next);
    auto saving = attempt(_repository->updateSettings(next.settings));
    const Attempt<void> saved = co_await e.guard(std::move(saving));
    if (!saved.failure) co_return;
    next = e.state();
    next.settings = before;
    reportFailure(saved.failure, next, e);
}

ProfileSettingsPage::ProfileSettingsPage(std::shared_ptr<AppSettingsCubit> cubit,
                                         std::function<void(const QString&)> switchLanguage, QWidget* parent)
    : Page(std::move(cubit), parent), _switchLanguage(std::move(switchLanguage)) {
    setObjectName(QStringLiteral("ProfileSettingsPage"));
    CustomButton::Params sp;
    sp.text = l10n("SAVE");
    sp.color = QColor::fromRgba(AppColors::primary);
    sp.textColor = QColor::fromRgba(AppColors::white);
    sp.width = 160;
    sp.height = 48;
    sp.onPressed = [this] { _tasks.start(controller().saveLocale(), QStringLiteral("ProfileSettingsPage: save")); };
    _save = new CustomButton(sp);
    _save->setObjectName(QStringLiteral("profileSettingsSave"));
    auto* box = new ClickableBox;
    box->onTap = [this] { openMenu(); };
    _box = box;
    _box->setObjectName(QStringLiteral("languageBox"));
    _box->setFixedSize(320, 56);
    _box->setCursor(Qt::PointingHandCursor);
    auto* line = new QWidget;  // a thin rule in the divider colour, drawn by the application sheet
    line->setObjectName(QStringLiteral("SettingsDivider"));
    line->setAttribute(Qt::WA_StyledBackground);
    line->setFixedHeight(1);
    layout::Column{
        layout::Row{styledText(l10n("PROFILE_SETTINGS_TITLE"), TextStyle::pageTitle, Tone::strong), layout::stretch, _save},
        line,
        layout::Row{styledText(l10n("PROFILE_SETTINGS_INTERFACE"), TextStyle::sectionTitle, Tone::strong), layout::stretch,
                    layout::Column{styledText(l10n("LANGUAGE"), TextStyle::bodySmall, Tone::normal), _box}.spacing(Space::xs)},
        layout::stretch,
    }.margins(Space::xxxl).spacing(Space::xl).attachTo(this);
    _tasks.start(controller().loadSettings(), QStringLiteral("ProfileSettingsPage: load"));
    start();
}

ProfileSettingsPage::~ProfileSettingsPage() = default;

void ProfileSettingsPage::choose(const QString& code) { controller().setPendingLocaleCode(code); }

QMenu* ProfileSettingsPage::openMenu() {
    const AppSettingsState& s = controller().state();
    const QString shown = s.pendingLocaleCode.value_or(s.settings.localeCode);
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("languageMenu"));
    // The menu deletes itself on closing, so a caller must not keep the returned pointer beyond
    // that.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(_box->width());
    for (const auto& l : languages) {
        QAction* action = menu->addAction(QString::fromUtf8(l.label));
        action->setCheckable(true);
        action->setChecked(shown == QLatin1String(l.code));
        const QString code = QString::fromLatin1(l.code);
        connect(action, &QAction::triggered, this, [this, code] { choose(code); });
    }
    // popup returns at once, unlike exec; the choice comes later through the triggered signal.
    menu->popup(_box->mapToGlobal(QPoint(0, _box->height() + px(Space::s))));
    return menu;
}

void ProfileSettingsPage::render(const AppSettingsState& state) {
    const QString shown = state.pendingLocaleCode.value_or(state.settings.localeCode);
    _box->setText(QString::fromUtf8(AppLanguage::byCode(shown).label) + QStringLiteral("   ▾"));
    auto p = _save->params();
    // Saving is possible only while the shown language differs from the stored one: stored "ru"
    // with pending "en" enables the button, picking "ru" again disables it.
    p.isDisabled = shown == state.settings.localeCode;
    _save->setParams(p);
}

void ProfileSettingsPage::onEffect(const AppSettingsEffect& effect) {
    if (const auto* saved = std::get_if<LocaleSavedEffect>(&effect)) {
        // The switch comes before the l10n call below, so the success text is looked up after the
        // language has changed.
        if (_switchLanguage) _switchLanguage(saved->localeCode);
        AppFlashBar::show(this, l10n("PROFILE_SETTINGS_CHANGED_SUCCESS"), FlashBarType::success);
    } else if (const auto* failed = std::get_if<AppSettingsFailedEffect>(&effect)) {
        AppFlashBar::show(this, failed->message, FlashBarType::error);
    }
}

}  // namespace marvo
