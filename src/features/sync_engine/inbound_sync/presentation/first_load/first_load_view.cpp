#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"

#include <QLabel>
#include <QProgressBar>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

namespace {
QLabel* label(TextStyle style, Tone tone) {
    auto* l = styledText({}, style, tone);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    return l;
}
}  // namespace

FirstLoadView::FirstLoadView(std::shared_ptr<InboundSyncBloc> bloc, QWidget* parent) : Page(std::move(bloc), parent) {
    setObjectName(QStringLiteral("firstLoadView"));
    _title = label(TextStyle::sectionTitle, Tone::strong);
    _bar = new QProgressBar;
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(10);
    _stage = label(TextStyle::bodySmall, Tone::normal);
    _awaiting = label(TextStyle::caption, Tone::hint);
    _message = label(TextStyle::body, Tone::danger);
    _failure = label(TextStyle::bodySmall, Tone::normal);
    _attempts = label(TextStyle::caption, Tone::hint);
    _retry = new CustomButton({.text = l10n("SYNC_FIRST_LOAD_RETRY"),
                               .onPressed = [this] { controller().add(InboundSyncRetryRequested{}); },
                               .color = QColor::fromRgba(AppColors::primary),
                               .textColor = QColor::fromRgba(AppColors::white),
                               .width = 220,
                               .height = 48});
    auto* column = layout::Column{_title, _bar, _stage, _awaiting, _message, _failure, _attempts,
                                  layout::Cell{_retry, 0, Qt::AlignHCenter}}
                       .styleMargins()
                       .spacing(Space::m)
                       .widget();
    column->setFixedWidth(560);
    layout::Column{layout::Stretch{1}, layout::Cell{column, 0, Qt::AlignHCenter}, layout::Stretch{2}}
        .styleMargins()
        .attachTo(this);
    start();
    controller().add(InboundSyncStarted{});
}

void FirstLoadView::render(const InboundSyncState& state) {
    const InboundSyncProgress& p = state.progress;
    _title->setText(l10n("SYNC_FIRST_LOAD_TITLE"));
    _bar->setValue(static_cast<int>(p.progress() * 1000));
    const bool failed = p.hasFailed();
    _stage->setVisible(!failed);
    _awaiting->setVisible(!failed);
    _stage->setText(getInboundSyncStageText(p));
    _awaiting->setText(getInboundSyncAwaitingText(p));
    _awaiting->setVisible(!failed && !_awaiting->text().isEmpty());
    _message->setVisible(failed);
    _failure->setVisible(false);
    _attempts->setVisible(failed && p.retryAttempts > 0);
    _retry->setVisible(failed);
    if (failed) {
        _message->setText(l10n(p.errorMessage.value_or(QStringLiteral("SYNC_FAILURE_INTERNAL"))));
        if (const auto text = getInboundSyncFailureText(p)) {
            _failure->setText(*text);
            _failure->setVisible(true);
        }
        _attempts->setText(Localization::text(QStringLiteral("SYNC_FIRST_LOAD_ATTEMPTS"),
                                              {{QStringLiteral("count"), QString::number(p.retryAttempts)}}));
        auto params = _retry->params();
        params.text = l10n("SYNC_FIRST_LOAD_RETRY");
        _retry->setParams(params);
    }
}

}  // namespace marvo
