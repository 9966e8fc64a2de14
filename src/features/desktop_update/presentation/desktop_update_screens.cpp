/*
 * Shows the update state in widgets and passes clicks to the cubit. A host wraps the application's
 * view, makes the cubit findable from the widgets below it and opens a modal dialog while a forced
 * update from startup is due; a recovery panel and a track switch are separate views. Dialog,
 * panel and switch listen to the cubit's stream and redraw from the whole state in render(), which
 * they also call once for the current state. Clicks start coroutines, and their outcome mainly
 * comes back through the same stream. The host shares ownership of the cubit, while the other
 * views keep only a reference or pointer.
 */
#include "features/desktop_update/public/presentation/desktop_update_screens.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QTimer>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/desktop_update/public/desktop_update_cubit.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {
namespace {

// The phases in which an operation is running and the update buttons are disabled. In available,
// ready and failed the user can act.
bool isWorking(DesktopUpdatePhase phase) {
    return phase == DesktopUpdatePhase::checking || phase == DesktopUpdatePhase::downloading ||
           phase == DesktopUpdatePhase::applying;
}

// Returns the label it was given, so it can wrap the expression that creates it.
QLabel* centred(QLabel* label) {
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// Version "1.4.0-build.12" is shown as "v1.4.0+12"; without an update the text is empty.
QString shownVersion(const DesktopUpdateState& state) {
    return state.update ? QStringLiteral("v") + desktopUpdateDisplayVersion(state.update->version) : QString();
}

// For button callbacks, which cannot wait for a coroutine: the task runs on by itself and its
// result shows up as new states.
void run(QCoro::Task<> task) { startDetached(std::move(task), QStringLiteral("DesktopUpdate")); }

}  // namespace

// ---- host ----

DesktopUpdaterHost::DesktopUpdaterHost(std::shared_ptr<DesktopUpdateCubit> cubit, QWidget* child, QWidget* parent)
    : QWidget(parent), _cubit(std::move(cubit)), _child(child) {
    setObjectName(QStringLiteral("DesktopUpdaterHost"));
    layout::Column{child}.attachTo(this);
    // The host is its QObject parent and deletes it, so no pointer is kept.
    new DesktopForceUpdateListener(*_cubit, this);
}

// Climbs from the widget through its parents and returns the cubit of the first host found, or
// null. The pointer stays owned by the host.
DesktopUpdateCubit* DesktopUpdaterHost::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* host = qobject_cast<const DesktopUpdaterHost*>(w)) return host->cubit().get();
        // A dialog's parent is the window: look at the window's view too.
        if (auto* main = qobject_cast<const QMainWindow*>(w)) {
            // Only the central widget itself is tested, so the host has to be the window's
            // outermost view to be found from a dialog.
            if (auto* host = qobject_cast<const DesktopUpdaterHost*>(main->centralWidget())) return host->cubit().get();
        }
    }
    return nullptr;
}

QWidget* withDesktopUpdater(std::shared_ptr<DesktopUpdateCubit> cubit, QWidget* view) {
    // Without a cubit the view stays unwrapped, and DesktopUpdaterHost::of() finds no host at this
    // place. Its callers have to expect null.
    if (!cubit) return view;
    return new DesktopUpdaterHost(std::move(cubit), view);
}

// ---- forced update ----

DesktopForceUpdateListener::DesktopForceUpdateListener(DesktopUpdateCubit& cubit, QWidget* over)
    : QObject(over), _cubit(cubit), _over(over) {
    _states = _cubit.stream().listen([this](const DesktopUpdateState&) { schedule(); });
    // The stream reports changes, so the state that is already there is looked at once by hand.
    schedule();
}

DesktopForceUpdateListener::~DesktopForceUpdateListener() {
    _states.cancel();
    // The dialog's parent is the window, not this listener, so it would stay open if it were not
    // removed here.
    if (_dialog) {
        _dialog->hide();
        _dialog->deleteLater();
    }
}

// Several states in one turn of the event loop lead to a single synchronise(). The delay also
// keeps the dialog from being created inside the cubit's emit, or during the host's constructor,
// when the host may not be in its window yet. With `this` as context the call is dropped if the
// listener is gone.
void DesktopForceUpdateListener::schedule() {
    if (_scheduled) return;
    _scheduled = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared first, so a state that arrives during synchronise() is scheduled again.
        _scheduled = false;
        synchronise();
    });
}

void DesktopForceUpdateListener::synchronise() {
    if (!_over) return;
    if (_cubit.showStartupForceUpdate() && _cubit.state().update) {
        // An open dialog redraws itself through its own subscription, so there is nothing to do.
        if (_dialog) return;
        QWidget* window = _over->window();
        auto* dialog = new DesktopForceUpdateDialog(_cubit, window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // Modal through show(), which returns at once: the window is blocked without a nested
        // event loop.
        dialog->setModal(true);
        _dialog = dialog;
        dialog->show();
        return;
    }
    if (_dialog) {
        // The update is no longer forced, for example after a policy change. The dialog disappears
        // now and is deleted by the event loop; clearing the pointer lets a later call open a new
        // one.
        _dialog->hide();
        _dialog->deleteLater();
        _dialog.clear();
    }
}

DesktopForceUpdateDialog::DesktopForceUpdateDialog(DesktopUpdateCubit& cubit, QWidget* parent)
    : QDialog(parent), _cubit(cubit) {
    setObjectName(QStringLiteral("DesktopForceUpdateDialog"));
    // The title bar offers no close button, since the dialog is meant to stay until the update is
    // done or no longer required.
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    setFixedWidth(440);
    setAutoFillBackground(true);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("warningCircular"), QColor::fromRgba(AppColors::primary), 48));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = centred(styledText(l10n("UPDATE_AVAILABLE_TITLE"), TextStyle::sectionTitle, Tone::strong));
    auto* text = centred(styledText(l10n("UPDATE_AVAILABLE_DESCRIPTION"), TextStyle::body, Tone::normal));
    // The text is fixed; render() only shows or hides the label.
    _error = centred(styledText(l10n("SIDEBAR_UPDATE_ERROR"), TextStyle::bodySmall, Tone::danger));
    _error->setObjectName(QStringLiteral("updateError"));
    _version = centred(styledText(QString(), TextStyle::body, Tone::strong));
    _version->setObjectName(QStringLiteral("updateVersion"));
    _progress = new QProgressBar;
    _progress->setObjectName(QStringLiteral("updateProgress"));
    _progress->setRange(0, 100);
    _progress->setTextVisible(false);
    _progress->setFixedHeight(6);
    // Empty for now; the first render() at the end of the constructor gives it text and action.
    _button = new CustomButton(CustomButton::Params{});
    _button->setObjectName(QStringLiteral("updateButton"));
    layout::Column{icon, title, text, _error, _version, _progress, _button}.margins(Space::xxl).spacing(Space::m).attachTo(this);
    _states = _cubit.stream().listen([this](const DesktopUpdateState& s) { render(s); });
    render(_cubit.state());
}

void DesktopForceUpdateDialog::render(const DesktopUpdateState& state) {
    _error->setVisible(state.error.has_value());
    const bool hasUpdate = state.update.has_value();
    _version->setVisible(hasUpdate);
    _version->setText(shownVersion(state));
    // The bar is shown only during the download, the phase in which progress is reported.
    _progress->setVisible(hasUpdate && state.phase == DesktopUpdatePhase::downloading);
    _progress->setValue(state.progress);
    _button->setVisible(hasUpdate);
    // Built anew for each state, so no loading flag or action is left over from the one before.
    CustomButton::Params button;
    button.color = QColor::fromRgba(AppColors::primary);
    button.textColor = QColor::fromRgba(AppColors::white);
    button.isLoading = isWorking(state.phase);
    button.isDisabled = isWorking(state.phase);
    // The callbacks hold the cubit and not the dialog, so a click does not depend on the dialog's
    // members.
    DesktopUpdateCubit* cubit = &_cubit;
    if (state.phase == DesktopUpdatePhase::ready) {
        button.text = l10n("SIDEBAR_UPDATE_RESTART");
        button.onPressed = [cubit] { run(cubit->restart()); };
    } else {
        // After a failure only the label changes; the action is the same download.
        button.text = l10n(state.phase == DesktopUpdatePhase::failed ? "SIDEBAR_UPDATE_RETRY" : "UPDATE_NOW");
        button.onPressed = [cubit] { run(cubit->download()); };
    }
    _button->setParams(button);
}

// ---- recovery panel ----

DesktopUpdateRecoveryPanel::DesktopUpdateRecoveryPanel(DesktopUpdateCubit& cubit, QWidget* parent)
    : QWidget(parent), _cubit(cubit) {
    setObjectName(QStringLiteral("DesktopUpdateRecoveryPanel"));
    _version = centred(styledText(QString(), TextStyle::body, Tone::strong));
    _version->setObjectName(QStringLiteral("updateVersion"));
    // The panel shows work with its own indicator, because its button is only disabled and not
    // switched to loading.
    _busy = new AppLoadingIndicator(32, QColor::fromRgba(AppColors::primary));
    _busy->setObjectName(QStringLiteral("updateBusy"));
    _error = centred(styledText(l10n("SIDEBAR_UPDATE_ERROR"), TextStyle::bodySmall, Tone::danger));
    _error->setObjectName(QStringLiteral("updateError"));
    _button = new CustomButton(CustomButton::Params{});
    _button->setObjectName(QStringLiteral("updateButton"));
    layout::Column{_version, layout::Cell{_busy, 0, Qt::AlignHCenter}, _error, layout::Cell{_button, 0, Qt::AlignHCenter}}
        .margins(Space::l)
        .spacing(Space::m)
        .attachTo(this);
    _states = _cubit.stream().listen([this](const DesktopUpdateState& s) { render(s); });
    render(_cubit.state());
}

// Unlike in the dialog, the button stays visible without an update, as it can start the search for
// one.
void DesktopUpdateRecoveryPanel::render(const DesktopUpdateState& state) {
    _version->setVisible(state.update.has_value());
    _version->setText(shownVersion(state));
    _busy->setVisible(isWorking(state.phase));
    _error->setVisible(state.error.has_value());
    CustomButton::Params button;
    button.color = QColor::fromRgba(AppColors::primary);
    button.textColor = QColor::fromRgba(AppColors::white);
    button.width = 320;
    button.isDisabled = isWorking(state.phase);
    DesktopUpdateCubit* cubit = &_cubit;
    if (state.phase == DesktopUpdatePhase::ready) {
        button.text = l10n("SIDEBAR_UPDATE_RESTART");
        button.onPressed = [cubit] { run(cubit->restart()); };
    } else {
        button.text = l10n("UPDATE_RECOVERY_CHECK_DOWNLOAD");
        // Passing true downloads what is found even when the policy does not ask for automatic
        // downloads.
        button.onPressed = [cubit] { run(cubit->check(true)); };
    }
    _button->setParams(button);
}

// ---- track switch ----

DesktopUpdateTrackSwitch::DesktopUpdateTrackSwitch(DesktopUpdateCubit* cubit, bool debugPermitted, QWidget* parent)
    : QWidget(parent), _cubit(debugPermitted ? cubit : nullptr) {
    setObjectName(QStringLiteral("DesktopUpdateTrackSwitch"));
    // Without a cubit, or when the switch is not permitted, the widget stays hidden and empty. The
    // labels and the box are not created then, so render() must not be called.
    if (!_cubit) {
        setVisible(false);
        return;
    }
    auto* title = styledText(l10n("UPDATE_INTERNAL_TRACK_TITLE"), TextStyle::body, Tone::strong);
    _subtitle = styledText(QString(), TextStyle::bodySmall, Tone::normal);
    _subtitle->setObjectName(QStringLiteral("trackSubtitle"));
    _toggle = new QCheckBox;
    _toggle->setObjectName(QStringLiteral("trackToggle"));
    layout::Row{layout::Column{title, _subtitle}.spacing(Space::xxs).grow(1), _toggle}
        .margins(Space::l, Space::s)
        .attachTo(this);
    // clicked comes from the user and not from setChecked(), so the calls in render() and
    // onToggled() do not start another switch. toggled would report those too.
    connect(_toggle, &QCheckBox::clicked, this, [this](bool checked) { onToggled(checked); });
    _states = _cubit->stream().listen([this](const DesktopUpdateState& s) { render(s); });
    render(_cubit->state());
}

void DesktopUpdateTrackSwitch::render(const DesktopUpdateState& state) {
    _subtitle->setText(l10n(state.internalUpdates ? "UPDATE_INTERNAL_TRACK_ENABLED" : "UPDATE_INTERNAL_TRACK_DISABLED"));
    _toggle->setChecked(state.internalUpdates);
    // setInternalUpdates() refuses while the cubit is busy, and a click would then end in the
    // error message.
    _toggle->setEnabled(!state.busy);
}

// Qt has already flipped the box when this runs. A click on an unticked box arrives with `wanted`
// true, the box goes back to unticked, and render() ticks it once the saved state arrives.
void DesktopUpdateTrackSwitch::onToggled(bool wanted) {
    // The box shows the controller's value until the switch is saved.
    _toggle->setChecked(_cubit->state().internalUpdates);
    // switchTrack uses this widget after its wait, so it is started through the widget's own
    // _tasks and not through run().
    _tasks.start(switchTrack(wanted), QStringLiteral("DesktopUpdateTrackSwitch: switch"));
}

QCoro::Task<> DesktopUpdateTrackSwitch::switchTrack(bool wanted) {
    auto internalUpdates = _cubit->setInternalUpdates(wanted);
    const bool saved = co_await _tasks.guard(std::move(internalUpdates));
    // A refused request also gives false, so the message appears for a busy or closed cubit as
    // well as for a failed save. Success needs no message, because the box changes through
    // render().
    if (!saved) AppFlashBar::show(this, l10n("UPDATE_INTERNAL_TRACK_ERROR"), FlashBarType::error);
}

}  // namespace marvo
