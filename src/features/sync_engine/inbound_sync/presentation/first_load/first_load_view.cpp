/*
 * Builds the page of the first load from two panels, one for progress and failure and one for the
 * finished load, of which one is on screen at a time. The constructor creates the widgets,
 * subscribes to the export status and then adds InboundSyncStarted, which makes the controller
 * request the pass. From there each state reaches render(), which redraws the progress panel until
 * a completed state hands over to showDone() for good. The buttons never change the load's display
 * themselves: retry adds an event and waits for the next state. The log export runs beside this as
 * a task of its own, with _exporting as its lock.
 */
#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"

#include <QLabel>
#include <QProgressBar>

#include "core/async/attempt.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/debugging/diagnostic_export_cubit.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/debugging/diagnostic_export_dialog.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/widgets/pressable_picture.h"

namespace marvo {

namespace {
// Starts empty because render() or the constructor fills in the text later. Wrapping lets long
// translations grow in height inside the panels' fixed width of 560.
QLabel* label(TextStyle style, Tone tone) {
    auto* l = styledText({}, style, tone);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    return l;
}
}  // namespace

FirstLoadView::FirstLoadView(std::shared_ptr<InboundSyncBloc> bloc, std::shared_ptr<DiagnosticExportCubit> exporter,
                             std::function<void()> onStartWork, std::function<void()> onReset, QWidget* parent)
    : Page(std::move(bloc), parent), _exporter(std::move(exporter)), _onStartWork(std::move(onStartWork)),
      _onReset(std::move(onReset)) {
    setObjectName(QStringLiteral("firstLoadView"));
    _picture = new PressablePicture;
    _picture->setObjectName(QStringLiteral("firstLoadPicture"));
    _picture->setPixmap(AppIcons::asset(QStringLiteral("arrow-down.svg"), QSize(64, 64), QColor::fromRgba(AppColors::primary)));
    _picture->onLongPress = [this] {
        // The callback is optional, and calling an empty std::function would throw.
        if (_onReset) _onReset();
    };
    _title = label(TextStyle::sectionTitle, Tone::strong);
    _bar = new QProgressBar;
    // A thousand steps let the bar move by tenths of a percent, while the label beside it shows
    // whole ones. The upper bound has to match the factor render() multiplies the share by.
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(10);
    _bar->setObjectName(QStringLiteral("firstLoadBar"));
    _percent = label(TextStyle::bodySmall, Tone::normal);
    _stage = label(TextStyle::bodySmall, Tone::normal);
    _awaiting = label(TextStyle::caption, Tone::hint);
    _message = label(TextStyle::body, Tone::danger);
    _failure = label(TextStyle::bodySmall, Tone::normal);
    _attempts = label(TextStyle::caption, Tone::hint);
    // Only adds the event. The failure leaves the screen when the controller emits a state without
    // it, which it does before it asks for the new pass.
    _retry = new CustomButton({.text = l10n("SYNC_QUEUE_RETRY"),
                               .onPressed = [this] { controller().add(InboundSyncRetryRequested{}); },
                               .color = QColor::fromRgba(AppColors::primary),
                               .textColor = QColor::fromRgba(AppColors::white),
                               .width = 220,
                               .height = 48});
    _logs = new CustomButton({.text = l10n("DOWNLOAD_LOGS"),
                              .onPressed = [this] { _tasks.start(downloadLogs(), QStringLiteral("FirstLoadView: logs")); },
                              .color = QColor(Qt::transparent),
                              .textColor = QColor::fromRgba(AppColors::primary),
                              .width = 220,
                              .height = 48});
    _logs->setObjectName(QStringLiteral("firstLoadLogs"));
    // Stays hidden until render() meets a failed state and an exporter is there to serve the
    // button.
    _logs->setVisible(false);
    _progressPanel = layout::Column{layout::Cell{_picture, 0, Qt::AlignHCenter}, _title,
                                    layout::Row{layout::Cell{_bar, 1, Qt::AlignVCenter}, _percent}.spacing(Space::s), _stage, _awaiting, _message, _failure, _attempts,
                                    layout::Cell{_retry, 0, Qt::AlignHCenter}, layout::Cell{_logs, 0, Qt::AlignHCenter}}
                         .styleMargins()
                         .spacing(Space::m)
                         .widget();
    _progressPanel->setFixedWidth(560);
    _startWork = new CustomButton({.text = l10n("DASHBOARD_START_WORK"),
                                   .onPressed = [this] {
                                       if (_onStartWork) _onStartWork();
                                   },
                                   .color = QColor::fromRgba(AppColors::primary),
                                   .textColor = QColor::fromRgba(AppColors::white),
                                   .width = 220,
                                   .height = 48});
    _startWork->setObjectName(QStringLiteral("firstLoadStartWork"));
    auto* doneTitle = label(TextStyle::sectionTitle, Tone::strong);
    doneTitle->setText(l10n("DASHBOARD_DOWNLOAD_COMPLETED_TITLE"));
    auto* doneText = label(TextStyle::body, Tone::normal);
    doneText->setText(l10n("DASHBOARD_DOWNLOAD_COMPLETED_DESCRIPTION"));
    _donePanel = layout::Column{doneTitle, doneText, layout::Cell{_startWork, 0, Qt::AlignHCenter}}
                     .styleMargins()
                     .spacing(Space::m)
                     .widget();
    _donePanel->setFixedWidth(560);
    _donePanel->setVisible(false);
    // Spare height is split one to two, so the visible panel sits somewhat above the middle: of
    // 300 spare pixels, 100 go above it and 200 below.
    layout::Column{layout::Stretch{1}, layout::Cell{_progressPanel, 0, Qt::AlignHCenter},
                   layout::Cell{_donePanel, 0, Qt::AlignHCenter}, layout::Stretch{2}}
        .styleMargins()
        .attachTo(this);
    if (_exporter) {
        // A failed export is announced once, when the status turns to failure.
        _exportStatus = _exporter->stream().listen(
            [this, last = _exporter->state().status](const DiagnosticExportState& s) mutable {
                // `last` starts from the status at hand, so a failure that already stood when the
                // view was built is not announced. Two failure states in a row give one message,
                // and a failure after any other status gives a new one.
                if (s.status == DiagnosticExportStatus::failure && last != DiagnosticExportStatus::failure)
                    AppFlashBar::show(this, l10n("DIAGNOSTIC_EXPORT_FAILED"), FlashBarType::error);
                last = s.status;
            });
    }
    // Comes after the widgets are built because render() uses their pointers unchecked, and they
    // hold no value before the constructor sets them.
    start();
    controller().add(InboundSyncStarted{});
}

// Flag and button change together: the flag is what downloadLogs() tests, the disabled button is
// what the cashier sees. The current params are taken and put back with two fields changed, so the
// callback, colours and size stay.
void FirstLoadView::setExporting(bool on) {
    _exporting = on;
    auto params = _logs->params();
    params.text = l10n(on ? "DOWNLOADING" : "DOWNLOAD_LOGS");
    params.isDisabled = on;
    _logs->setParams(params);
}

// Lets the cashier choose what to export, then shares it. Both steps run inside attempt(), which
// hands an exception back as a value, so the button is released before the exception is passed on.
QCoro::Task<> FirstLoadView::downloadLogs() {
    if (_exporting || !_exporter) co_return;
    // The coroutine holds its own reference, so the exporter outlives the wait even if the view
    // and its member go first.
    std::shared_ptr<DiagnosticExportCubit> exporter = _exporter;
    setExporting(true);
    // The guards end this task once the view is gone: nothing of it is touched after that.
    auto choosing = _tasks.guard(attempt(showDiagnosticExportDialog(this)));
    const auto chosen = co_await std::move(choosing);
    Attempt<void> shared;
    // Two layers are tested: the outer value is missing when the dialog failed, the inner one when
    // it ended without a choice. Either way nothing is shared.
    if (chosen.value && *chosen.value) {
        auto sharing = _tasks.guard(attempt(exporter->shareLogs(**chosen.value)));
        shared = co_await std::move(sharing);
    }
    setExporting(false);
    // Rethrown only now, so that the task started by the button ends with the failure and a
    // further press can still start a new export.
    if (chosen.failure) std::rethrow_exception(chosen.failure);
    if (shared.failure) std::rethrow_exception(shared.failure);
}

void FirstLoadView::showDone() {
    // Nothing sets this back, so progress arriving later, even that of another pass, cannot bring
    // the progress panel back.
    _done = true;
    _progressPanel->setVisible(false);
    _donePanel->setVisible(true);
    // Its text wraps within the fixed width: the panel keeps the height of the wrapped lines.
    _donePanel->setMinimumHeight(_donePanel->layout()->heightForWidth(_donePanel->width()));
    _startWork->setFocus();  // Enter starts work
}

// Sets every visibility anew from the state, so a retry that clears the failure also clears its
// texts and buttons.
void FirstLoadView::render(const InboundSyncState& state) {
    const InboundSyncProgress& p = state.progress;
    // A completed load goes straight to the done view, without drawing a full bar first.
    if (_done || p.isCompleted) {
        if (!_done) showDone();
        return;
    }
    _title->setText(l10n("DASHBOARD_DOWNLOADING_DATA_TITLE"));
    // A share of 0.4567 sets the bar to 456 and the label to 45 %.
    _bar->setValue(static_cast<int>(p.progress() * 1000));
    const bool failed = p.hasFailed();
    // Blue while loading, red once the load carries a failure; the share done is truncated.
    AppStyle::setStyleState(_bar, "failed", failed);
    _percent->setText(QString::number(static_cast<int>(p.progress() * 100)) + QStringLiteral(" %"));
    _stage->setVisible(!failed);
    _awaiting->setVisible(!failed);
    _stage->setText(getInboundSyncStageText(p));
    _awaiting->setText(getInboundSyncAwaitingText(p));
    // The text has a say too: it is empty when no request is named or the server is not preparing
    // one, and a hidden label takes no room in the column.
    _awaiting->setVisible(!failed && !_awaiting->text().isEmpty());
    _message->setVisible(failed);
    // Hidden first and shown again only if there is a text, so the reason of an earlier failure
    // cannot linger.
    _failure->setVisible(false);
    _attempts->setVisible(failed && p.retryAttempts > 0);
    _retry->setVisible(failed);
    _logs->setVisible(failed && _exporter);
    if (failed) {
        // errorMessage holds a localisation key, not a finished text, and a general key stands in
        // when there is none.
        _message->setText(l10n(p.errorMessage.value_or(QStringLiteral("DASHBOARD_ERROR_OCCURRED"))));
        // No text comes back when the message above already says that the connection is missing.
        if (const auto text = getInboundSyncFailureText(p)) {
            _failure->setText(*text);
            _failure->setVisible(true);
        }
        _attempts->setText(Localization::text(QStringLiteral("SYNC_QUEUE_ATTEMPTS"),
                                              {{QStringLiteral("value"), QString::number(p.retryAttempts)}}));
        auto params = _retry->params();
        params.text = l10n("SYNC_QUEUE_RETRY");
        _retry->setParams(params);
    }
}

}  // namespace marvo
