#include "features/sync_engine/inbound_sync/presentation/first_load/first_load_view.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_colors.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

namespace {
QLabel* label(QWidget* parent, int pointSize, bool bold, const QString& color) {
    auto* l = new QLabel(parent);
    l->setAlignment(Qt::AlignHCenter);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(color));
    return l;
}
}  // namespace

FirstLoadView::FirstLoadView(std::shared_ptr<InboundSyncBloc> bloc, QWidget* parent) : Page(std::move(bloc), parent) {
    setObjectName(QStringLiteral("firstLoadView"));
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* column = new QWidget(this);
    column->setFixedWidth(560);
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);
    _title = label(column, 18, true, QStringLiteral("#1F2937"));
    _bar = new QProgressBar(column);
    _bar->setRange(0, 1000);
    _bar->setTextVisible(false);
    _bar->setFixedHeight(10);
    _stage = label(column, 12, false, QStringLiteral("#374151"));
    _awaiting = label(column, 11, false, QStringLiteral("#6B7280"));
    _message = label(column, 13, true, QStringLiteral("#B91C1C"));
    _failure = label(column, 12, false, QStringLiteral("#374151"));
    _attempts = label(column, 11, false, QStringLiteral("#6B7280"));
    _retry = new CustomButton({.text = l10n("SYNC_FIRST_LOAD_RETRY"),
                               .onPressed = [this] { controller().add(InboundSyncRetryRequested{}); },
                               .color = QColor::fromRgba(AppColors::primary),
                               .textColor = QColor::fromRgba(AppColors::white),
                               .width = 220,
                               .height = 48},
                              column);
    layout->addWidget(_title);
    layout->addWidget(_bar);
    layout->addWidget(_stage);
    layout->addWidget(_awaiting);
    layout->addWidget(_message);
    layout->addWidget(_failure);
    layout->addWidget(_attempts);
    layout->addWidget(_retry, 0, Qt::AlignHCenter);
    outer->addWidget(column, 0, Qt::AlignHCenter);
    outer->addStretch(2);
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
