#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_queue_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_labels.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

constexpr OutboundOperationKind kindOrder[] = {
    OutboundOperationKind::productCreate,  OutboundOperationKind::orderCreate,   OutboundOperationKind::orderEdit,
    OutboundOperationKind::orderDelete,    OutboundOperationKind::customerCreate, OutboundOperationKind::eposLogUpload,
    OutboundOperationKind::productImportAccept};

QColor statusColour(OutboundOperationStatus status) {
    switch (status) {
        case OutboundOperationStatus::succeeded: return QColor(0x2E, 0x7D, 0x32);
        case OutboundOperationStatus::failedPermanent: return QColor::fromRgba(AppColors::error);
        case OutboundOperationStatus::running: return QColor::fromRgba(AppColors::primary);
        default: return QColor::fromRgba(AppColors::textGrey);
    }
}

QLabel* chip(OutboundOperationStatus status, QWidget* parent) {
    const QColor c = statusColour(status);
    auto* label = new QLabel(outboundStatusLabel(status), parent);
    label->setObjectName(QStringLiteral("statusChip"));
    label->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2, %3, %4, 31); border-radius: 10px; padding: 2px 10px; }")
                             .arg(c.name())
                             .arg(c.red())
                             .arg(c.green())
                             .arg(c.blue()));
    return label;
}

QWidget* metricBox(const QString& label, const QString& value, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 24, 0);
    auto* name = new QLabel(label, box);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(QColor::fromRgba(AppColors::textGrey).name()));
    auto* number = new QLabel(value, box);
    QFont bold = number->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() + 2);
    number->setFont(bold);
    layout->addWidget(name);
    layout->addWidget(number);
    box->setProperty("metricText", label + QStringLiteral(": ") + value);
    return box;
}

// The operations that wait for this one to succeed.
std::vector<OutboundOperation> waitingOn(const std::vector<OutboundOperation>& unresolved, const OutboundOperation& op) {
    std::vector<OutboundOperation> out;
    for (const auto& o : unresolved) {
        if (o.operationId == op.operationId) continue;
        for (const auto& d : o.dependencies)
            if (const auto* s = std::get_if<OperationSucceededDependency>(&d); s && s->operationId == op.operationId) {
                out.push_back(o);
                break;
            }
    }
    return out;
}

}  // namespace

// ---- row ----

OutboundQueueRow::OutboundQueueRow(OutboundQueueItem item, std::function<void(const QString&)> onAction, QWidget* parent)
    : QFrame(parent), _item(std::move(item)), _onAction(std::move(onAction)) {
    setObjectName(QStringLiteral("queueRow"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QFrame#queueRow { border: 1px solid %1; border-radius: 12px; background: white; }")
                      .arg(QColor::fromRgba(_item.needsAttention ? AppColors::error : AppColors::borderGrey).name()));
    const OutboundOperation& o = _item.operation;
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* title = new QLabel(outboundRowTitle(o.kind, _item.title), this);
    title->setObjectName(QStringLiteral("rowTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    head->addWidget(title, 1);
    head->addWidget(chip(o.status, this));
    auto* info = new QLabel(this);
    info->setPixmap(AppIcons::get(QStringLiteral("info"), QColor::fromRgba(AppColors::textGrey), 18));
    head->addWidget(info);
    layout->addLayout(head);
    for (const auto& reason : _item.blockReasons) {
        auto* line = new QLabel(outboundBlockText(reason), this);
        line->setObjectName(QStringLiteral("blockReason"));
        layout->addWidget(line);
    }
    if (o.lastErrorMessage && !o.lastErrorMessage->isEmpty()) {
        auto* error = new QLabel(*o.lastErrorMessage, this);
        error->setObjectName(QStringLiteral("lastError"));
        error->setWordWrap(true);
        error->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppColors::error).name()));
        layout->addWidget(error);
    }
    auto* bottom = new QHBoxLayout();
    bottom->addWidget(new QLabel(Localization::text(QStringLiteral("SYNC_QUEUE_ATTEMPTS"),
                                                    {{QStringLiteral("value"), QString::number(o.attemptCount)}}),
                                 this),
                      1);
    QStringList keys;
    const bool settled = isTerminal(o.status);
    if (_item.isProductConflict()) keys << QStringLiteral("SYNC_QUEUE_RESOLVE_CONFLICT");
    if (!settled) keys << QStringLiteral("SYNC_QUEUE_RETRY");
    if (!settled && _item.isCancellable()) keys << QStringLiteral("SYNC_QUEUE_CANCEL");
    for (const QString& key : keys) {
        auto* button = new QPushButton(l10n(key), this);
        button->setObjectName(key);
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (_onAction) _onAction(key);
        });
        bottom->addWidget(button);
    }
    layout->addLayout(bottom);
}

QStringList OutboundQueueRow::actions() const {
    QStringList out;
    for (auto* b : findChildren<QPushButton*>()) out << b->objectName();
    return out;
}

QString OutboundQueueRow::text() const {
    QStringList out;
    for (auto* l : findChildren<QLabel*>())
        if (!l->text().isEmpty()) out << l->text();
    return out.join(QLatin1Char('\n'));
}

void OutboundQueueRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onAction)
        _onAction(QStringLiteral("details"));
}

// ---- queue dialog ----

OutboundSyncQueueDialog::OutboundSyncQueueDialog(OutboundSyncQueueServices services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("OutboundSyncQueueDialog"));
    _bloc = std::make_shared<OutboundSyncBloc>(_services.engine, _services.queue, _services.companyId, _services.mayActOnQueue);

    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout();
    auto* title = new QLabel(l10n(msgKey("SYNC_QUEUE_TITLE")), this);
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() + 5);
    big.setBold(true);
    title->setFont(big);
    header->addWidget(title, 1);
    auto* refresh = new QToolButton(this);
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    refresh->setToolTip(l10n(msgKey("SYNC_QUEUE_REFRESH")));
    connect(refresh, &QToolButton::clicked, this, [this] { _bloc->add(OutboundSyncRefreshRequested{}); });
    header->addWidget(refresh);
    header->addWidget(new CircularButton({.onTap =
                                              [this] {
                                                  for (QWidget* w = this; w; w = w->parentWidget())
                                                      if (auto* d = qobject_cast<QDialog*>(w)) {
                                                          d->done(0);
                                                          return;
                                                      }
                                              },
                                          .icon = AppIcons::close(), .padding = 12, .width = 40, .height = 40},
                                         this));
    layout->addLayout(header);

    _summary = new QWidget(this);
    new QHBoxLayout(_summary);
    _summary->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(_summary);

    auto* filters = new QHBoxLayout();
    _search = new QLineEdit(this);
    _search->setPlaceholderText(l10n(msgKey("SYNC_QUEUE_SEARCH_HINT")));
    _search->addAction(AppIcons::search(), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { _bloc->add(OutboundSyncSearchChanged{text}); });
    filters->addWidget(_search, 1);
    _kinds = new QComboBox(this);
    _kinds->addItem(l10n(msgKey("SYNC_QUEUE_ALL_KINDS")), -1);
    for (const auto kind : kindOrder) _kinds->addItem(outboundKindLabel(kind), static_cast<int>(kind));
    connect(_kinds, &QComboBox::activated, this, [this](int index) {
        const int value = _kinds->itemData(index).toInt();
        OutboundSyncFilterChanged change;
        change.kinds = value < 0 ? std::set<OutboundOperationKind>{}
                                 : std::set<OutboundOperationKind>{static_cast<OutboundOperationKind>(value)};
        _bloc->add(change);
    });
    filters->addWidget(_kinds);
    _terminal = new QCheckBox(l10n(msgKey("SYNC_QUEUE_SHOW_TERMINAL")), this);
    connect(_terminal, &QCheckBox::toggled, this, [this](bool on) {
        if (on == _bloc->state().showTerminal) return;
        OutboundSyncFilterChanged change;
        change.showTerminal = on;
        _bloc->add(change);
    });
    filters->addWidget(_terminal);
    layout->addLayout(filters);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* listBox = new QWidget(scroll);
    _list = new QVBoxLayout(listBox);
    _list->setSpacing(8);
    _empty = new QLabel(l10n(msgKey("SYNC_QUEUE_EMPTY")), listBox);
    _empty->setAlignment(Qt::AlignCenter);
    _list->addWidget(_empty, 1);
    scroll->setWidget(listBox);
    layout->addWidget(scroll, 1);

    render(_bloc->state());
    _states = _bloc->stream().listen([this](const OutboundSyncState& state) { render(state); });
    _bloc->add(OutboundSyncStarted{});
}

OutboundSyncQueueDialog::~OutboundSyncQueueDialog() {
    *_alive = false;
    _states.cancel();
    _bloc->close();
}

QList<OutboundQueueRow*> OutboundSyncQueueDialog::rows() const { return findChildren<OutboundQueueRow*>(); }

QString OutboundSyncQueueDialog::summaryText() const {
    QStringList out;
    for (QWidget* w : _summary->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->property("metricText").isValid()) out << w->property("metricText").toString();
    return out.join(QStringLiteral(" · "));
}

bool OutboundSyncQueueDialog::showsEmpty() const { return _empty->isVisibleTo(this); }

void OutboundSyncQueueDialog::render(const OutboundSyncState& state) {
    // Summary.
    while (QLayoutItem* it = _summary->layout()->takeAt(0)) {
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    _summary->layout()->addWidget(metricBox(l10n(msgKey("SYNC_QUEUE_UNRESOLVED")), QString::number(state.summary.unresolvedCount()), _summary));
    _summary->layout()->addWidget(
        metricBox(l10n(msgKey("SYNC_QUEUE_NEEDS_ATTENTION")), QString::number(state.summary.needsAttentionCount), _summary));
    if (state.summary.oldestAgeSeconds)
        _summary->layout()->addWidget(
            metricBox(l10n(msgKey("SYNC_QUEUE_OLDEST")), outboundFormatAge(*state.summary.oldestAgeSeconds), _summary));
    static_cast<QHBoxLayout*>(_summary->layout())->addStretch();

    // Filters, without sending their changes back.
    int kindIndex = 0;
    if (state.kinds.size() == 1) kindIndex = _kinds->findData(static_cast<int>(*state.kinds.begin()));
    if (_kinds->currentIndex() != kindIndex) _kinds->setCurrentIndex(kindIndex);
    if (_terminal->isChecked() != state.showTerminal) {
        const QSignalBlocker block(_terminal);
        _terminal->setChecked(state.showTerminal);
    }

    // Rows.
    while (QLayoutItem* it = _list->takeAt(0)) {
        if (auto* row = qobject_cast<OutboundQueueRow*>(it->widget())) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete it;
    }
    const auto visible = state.visibleItems();
    _empty->setVisible(visible.empty());
    if (visible.empty()) {
        _list->addWidget(_empty, 1);
        return;
    }
    for (const auto& item : visible)
        _list->addWidget(new OutboundQueueRow(item, [this, item](const QString& action) { act(item, action); }));
    _list->addStretch();
}

OutboundQueueLookups OutboundSyncQueueDialog::lookups() const {
    OutboundQueueLookups l;
    auto queue = _services.queue;
    auto company = _services.companyId;
    l.unresolved = [queue, company]() -> QCoro::Task<std::vector<OutboundOperation>> {
        auto loading = queue->loadUnresolved(company ? company() : QString());
        co_return co_await loading;
    };
    l.byId = [queue](QString id) { return queue->byId(std::move(id)); };
    l.saleNumber = _services.saleNumber;
    return l;
}

void OutboundSyncQueueDialog::act(const OutboundQueueItem& item, const QString& action) {
    auto counted = [](std::shared_ptr<int> count, QCoro::Task<> task) -> QCoro::Task<> {
        ++*count;
        try {
            co_await task;
        } catch (...) {
            --*count;
            throw;
        }
        --*count;
    };
    if (action == QLatin1String("SYNC_QUEUE_RETRY")) {
        _bloc->add(OutboundSyncRetryRequested{item.operation.operationId});
    } else if (action == QLatin1String("SYNC_QUEUE_CANCEL")) {
        startDetached(counted(_conversations, cancelAfterConfirmation(item)), QStringLiteral("OutboundSyncQueueDialog: cancel"));
    } else if (action == QLatin1String("SYNC_QUEUE_RESOLVE_CONFLICT")) {
        startDetached(counted(_conversations, showProductConflictDialog(_bloc, QPointer<QWidget>(this), item, lookups())),
                      QStringLiteral("OutboundSyncQueueDialog: product conflict"));
    } else if (action == QLatin1String("details")) {
        startDetached(counted(_conversations, showOutboundOperationDetailsDialog(this, item)),
                      QStringLiteral("OutboundSyncQueueDialog: details"));
    }
}

QCoro::Task<> OutboundSyncQueueDialog::cancelAfterConfirmation(OutboundQueueItem item) {
    QPointer<OutboundSyncQueueDialog> self(this);
    auto bloc = _bloc;
    const OutboundQueueLookups look = lookups();
    const OutboundOperation op = item.operation;
    // What a cancel would lose, read afresh: the change of this sale, and whatever waits on it
    // (which the engine refuses to strand).
    auto reading = look.unresolved();
    const std::vector<OutboundOperation> queued = co_await reading;
    if (!self) co_return;
    const auto dependents = waitingOn(queued, op);
    QString number = op.entityId;
    if (look.saleNumber) {
        auto naming = look.saleNumber(op.entityId);
        number = co_await naming;
        if (!self) co_return;
    }
    if (!dependents.empty()) {
        QStringList numbers;
        for (const auto& d : dependents) {
            QString n = d.entityId;
            if (look.saleNumber) {
                auto naming = look.saleNumber(d.entityId);
                n = co_await naming;
                if (!self) co_return;
            }
            if (!numbers.contains(n)) numbers << n;
        }
        Log::w(QStringLiteral("OutboundSyncQueueDialog: not cancelling ") + op.operationId + QStringLiteral(" — ") +
               QString::number(dependents.size()) + QStringLiteral(" queued operation(s) wait on it"));
        AppFlashBar::show(self, Localization::text(QStringLiteral("SYNC_QUEUE_CANCEL_BLOCKED"),
                                                   {{QStringLiteral("count"), QString::number(numbers.size())},
                                                    {QStringLiteral("numbers"), numbers.join(QStringLiteral(", "))}}),
                          FlashBarType::warning);
        co_return;
    }
    const QString key = op.kind == OutboundOperationKind::orderDelete ? QStringLiteral("SYNC_QUEUE_CANCEL_DELETE_DESCRIPTION")
                                                                      : QStringLiteral("SYNC_QUEUE_CANCEL_EDIT_DESCRIPTION");
    auto confirming = confirmQueueAction(self, Localization::text(key, {{QStringLiteral("number"), number}}),
                                         QStringLiteral("SYNC_QUEUE_CANCEL_TITLE"));
    const bool confirmed = co_await confirming;
    if (!confirmed || !self || bloc->isClosed()) co_return;
    auto restore = _services.cancelOrderDeletion;
    if (op.kind != OutboundOperationKind::orderDelete || !restore) {
        bloc->add(OutboundSyncCancelRequested{op.operationId});
        co_return;
    }
    if (!_services.mayActOnQueue || !_services.mayActOnQueue()) {
        Log::e(QStringLiteral("OutboundSyncQueueDialog: cancel refused: the queue actions need the debug menu's permission"));
        co_return;
    }
    try {
        auto cancelling = restore(op.operationId);
        co_await cancelling;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OutboundSyncQueueDialog: cancelling the deletion ") + op.operationId + QStringLiteral(" failed"), e);
    }
    if (self && !bloc->isClosed()) bloc->add(OutboundSyncRefreshRequested{});
}

QCoro::Task<> showOutboundSyncQueueDialog(QWidget* context, OutboundSyncQueueServices services) {
    auto* content = new OutboundSyncQueueDialog(std::move(services));
    if (context) {
        const QSize window = context->window()->size();
        content->setFixedSize(std::min(1000, window.width() - 48), std::min(700, window.height() - 48));
    }
    auto showing = showDialogCustom(context, content);
    co_await showing;
}

// ---- details ----

OutboundOperationDetailsDialog::OutboundOperationDetailsDialog(OutboundQueueItem item, QWidget* parent)
    : QDialog(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("OutboundOperationDetailsDialog"));
    setWindowTitle(l10n(msgKey("SYNC_QUEUE_DETAILS_TITLE")));
    const OutboundOperation& o = _item.operation;
    auto* layout = new QVBoxLayout(this);
    auto* head = new QHBoxLayout();
    auto* titles = new QVBoxLayout();
    auto* title = new QLabel(l10n(msgKey("SYNC_QUEUE_DETAILS_TITLE")), this);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() + 3);
    title->setFont(big);
    titles->addWidget(title);
    titles->addWidget(new QLabel(outboundRowTitle(o.kind, _item.title), this));
    head->addLayout(titles, 1);
    auto* copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copyAll"));
    copy->setText(l10n(msgKey("SYNC_QUEUE_DETAILS_COPY")));
    copy->setToolTip(l10n(msgKey("SYNC_QUEUE_DETAILS_COPY")));
    connect(copy, &QToolButton::clicked, this, [this] { copyAll(); });
    head->addWidget(copy);
    layout->addLayout(head);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* box = new QWidget(scroll);
    box->setFixedWidth(560);
    _content = new QVBoxLayout(box);
    const auto yes = [](bool v) { return l10n(v ? msgKey("SYNC_QUEUE_DETAILS_YES") : msgKey("SYNC_QUEUE_DETAILS_NO")); };
    const auto when = [](const std::optional<QDateTime>& t) -> std::optional<QString> {
        if (!t || !t->isValid()) return std::nullopt;
        return outboundDateTime(*t);
    };
    const QColor none;
    const QColor red = QColor::fromRgba(AppColors::error);
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_STATE"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_STATUS"), outboundStatusLabel(o.status), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_KIND"), outboundKindLabel(o.kind), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_ATTEMPTS"), QString::number(o.attemptCount), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_BACKOFF"), QString::number(o.backoffAttempt), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_NEXT_ATTEMPT"), when(o.nextAttemptAtUtc), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_NEEDS_ATTENTION"), yes(_item.needsAttention), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_MAY_BE_HELD"), yes(outboundMayBeHeld(o)), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_HAS_DEPENDENTS"), yes(_item.hasDependents), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_CANCELLABLE"), yes(_item.isCancellable()), none, false}});
    if (o.lastErrorCode || o.lastErrorMessage || o.lastFailureClass || o.lastErrorData) {
        std::vector<std::tuple<QString, std::optional<QString>, QColor, bool>> error{
            {QStringLiteral("SYNC_QUEUE_DETAILS_ERROR_CODE"), o.lastErrorCode, red, false},
            {QStringLiteral("SYNC_QUEUE_DETAILS_FAILURE_CLASS"),
             o.lastFailureClass ? std::optional<QString>(outboundFailureClassLabel(*o.lastFailureClass)) : std::nullopt, none, false},
            {QStringLiteral("SYNC_QUEUE_DETAILS_ERROR_MESSAGE"), o.lastErrorMessage, red, false}};
        if (o.lastErrorData)
            error.emplace_back(QStringLiteral("SYNC_QUEUE_DETAILS_ERROR_DATA"), outboundPrettyJson(*o.lastErrorData), none, true);
        section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_ERROR"), error);
    }
    std::vector<std::tuple<QString, std::optional<QString>, QColor, bool>> dependencies;
    for (const auto& r : _item.blockReasons)
        dependencies.emplace_back(QStringLiteral("SYNC_QUEUE_DETAILS_BLOCKED_BY"), outboundBlockText(r), red, false);
    for (const auto& d : o.dependencies)
        dependencies.emplace_back(QStringLiteral("SYNC_QUEUE_DETAILS_DEPENDENCY"), outboundDependencyLabel(d), none, false);
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_DEPENDENCIES"), dependencies);
    if (_item.blockReasons.empty() && o.dependencies.empty()) {
        auto* nothing = new QLabel(l10n(msgKey("SYNC_QUEUE_DETAILS_NO_DEPENDENCIES")), box);
        nothing->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppColors::textGrey).name()));
        _content->addWidget(nothing);
        _shown << nothing->text();
    }
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_IDENTITY"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_OPERATION_ID"), o.operationId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_ENTITY_ID"), o.entityId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_DEDUPLICATION_KEY"), o.deduplicationKey, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_HISTORY_ROOT"), o.historyRootId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SEQUENCE"), QString::number(o.sequence), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SOURCE_REVISION"), QString::number(o.sourceRevision), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_CORRELATION_ID"), o.correlationId, none, false}});
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_TIMELINE"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_CREATED"), when(o.createdAtUtc), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_UPDATED"), when(o.updatedAtUtc), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_COMPLETED"), when(o.completedAtUtc), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_ONLINE_FAILURE_SINCE"), when(o.onlineFailureSinceUtc), none, false}});
    section(QStringLiteral("SYNC_QUEUE_DETAILS_SECTION_CONTEXT"),
            {{QStringLiteral("SYNC_QUEUE_DETAILS_COMPANY_ID"), o.companyId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SHOP_ID"), o.shopId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_USER_ID"), o.userId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_DEVICE_ID"), o.deviceId, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_LEASE_OWNER"), o.leaseOwner, none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_LEASE_UNTIL"), when(o.leaseUntilUtc), none, false},
             {QStringLiteral("SYNC_QUEUE_DETAILS_SKIP_OFD"),
              o.flags.skipOfd ? std::optional<QString>(yes(*o.flags.skipOfd)) : std::nullopt, none, false}});
    _content->addStretch();
    scroll->setWidget(box);
    scroll->setMinimumSize(590, 420);
    layout->addWidget(scroll, 1);
    auto* close = new QPushButton(l10n(msgKey("SYNC_QUEUE_DETAILS_CLOSE")), this);
    close->setObjectName(QStringLiteral("SYNC_QUEUE_DETAILS_CLOSE"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void OutboundOperationDetailsDialog::section(const QString& headingKey,
                                             const std::vector<std::tuple<QString, std::optional<QString>, QColor, bool>>& fields) {
    auto* heading = new QLabel(l10n(headingKey));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    _content->addWidget(heading);
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    _content->addWidget(line);
    for (const auto& [labelKey, value, colour, monospace] : fields) {
        // Absent or blank values are left out.
        if (!value || value->trimmed().isEmpty()) continue;
        const QString shown = value->trimmed();
        auto* row = new QHBoxLayout();
        auto* label = new QLabel(l10n(labelKey));
        label->setFixedWidth(180);
        label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgba(AppColors::textGrey).name()));
        auto* text = new QLabel(shown);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        if (colour.isValid()) text->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
        if (monospace) text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        row->addWidget(label, 0, Qt::AlignTop);
        row->addWidget(text, 1);
        if (labelKey == QLatin1String("SYNC_QUEUE_DETAILS_OPERATION_ID") || labelKey == QLatin1String("SYNC_QUEUE_DETAILS_ENTITY_ID")) {
            auto* copy = new QToolButton;
            copy->setObjectName(QStringLiteral("copy:") + labelKey);
            copy->setIcon(copy->style()->standardIcon(QStyle::SP_FileIcon));
            copy->setAutoRaise(true);
            connect(copy, &QToolButton::clicked, this, [shown] { QApplication::clipboard()->setText(shown); });
            row->addWidget(copy);
        }
        _content->addLayout(row);
        _shown << l10n(labelKey) + QStringLiteral(": ") + shown;
    }
}

void OutboundOperationDetailsDialog::copyAll() {
    QApplication::clipboard()->setText(outboundPlainText(_item));
    if (isVisible()) AppFlashBar::show(this, l10n(msgKey("SYNC_QUEUE_DETAILS_COPIED")), FlashBarType::success);
}

QCoro::Task<> showOutboundOperationDetailsDialog(QWidget* context, OutboundQueueItem item) {
    auto* dialog = new OutboundOperationDetailsDialog(std::move(item), context ? context->window() : nullptr);
    auto showing = awaitDialog(dialog);
    co_await showing;
}

}  // namespace marvo
