/*
 * Shows the outbound queue as a live list and turns clicks on its rows into events or follow-up
 * conversations. The bloc emits a state, render rebuilds the summary and rows from it, and the
 * controls answer with events to the bloc instead of changing the list themselves. Row buttons and
 * taps meet in act, which either posts an event or starts a coroutine that talks to the user. Such
 * a coroutine can outlast a render, so cancelling works on a copy of the item and reads the queue
 * again first.
 */
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_queue_dialog.h"

#include <QBoxLayout>
#include <QScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/sync_engine/outbound_sync/domain/repositories/outbound_queue_repository.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_labels.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

namespace {

// The order of the entries in the kind filter. buildFilters puts the entry for all kinds in front,
// so productCreate ends up at combo index 1 and orderEdit at 3. A kind has to be listed here to be
// selectable.
constexpr OutboundOperationKind kindOrder[] = {
    OutboundOperationKind::productCreate,  OutboundOperationKind::orderCreate,   OutboundOperationKind::orderEdit,
    OutboundOperationKind::orderDelete,    OutboundOperationKind::customerCreate, OutboundOperationKind::eposLogUpload,
    OutboundOperationKind::productImportAccept};

// Gives a queued deletion of a sale back to the device; a failure is logged.
QCoro::Task<> restoreDeletedSale(std::function<QCoro::Task<>(QString)> restore, QString operationId) {
    // The parameters are taken by value because the coroutine frame must hold them across the
    // await. A std::exception ends here, so the caller goes on to its refresh even after a
    // failure.
    try {
        auto cancelling = restore(operationId);
        co_await cancelling;
    } catch (const std::exception& e) {
        Log::e(QStringLiteral("OutboundSyncQueueDialog: cancelling the deletion ") + operationId + QStringLiteral(" failed"), e);
    }
}

QRgb statusColour(OutboundOperationStatus status) {
    switch (status) {
        case OutboundOperationStatus::succeeded: return AppColors::successDark;
        case OutboundOperationStatus::failedPermanent: return AppColors::error;
        case OutboundOperationStatus::running: return AppColors::primary;
        default: return AppColors::textGrey;
    }
}

// The status in its colour on a pale rounded ground of the same colour.
class StatusChip : public PlainLabel {
public:
    explicit StatusChip(OutboundOperationStatus status) : PlainLabel(outboundStatusLabel(status)), _colour(statusColour(status)) {
        setObjectName(QStringLiteral("statusChip"));
        setTextColour(this, _colour);
        setContentsMargins(px(Space::sm), px(Space::xxxs), px(Space::sm), px(Space::xxxs));
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        QColor ground = AppColors::color(_colour);
        ground.setAlpha(31);
        painter.setBrush(ground);
        painter.drawRoundedRect(rect(), height() / 2.0, height() / 2.0);
        // The base class opens its own painter on this widget, and Qt allows one active painter
        // per device, so this one must end first. The text then lands on top of the ground.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    QRgb _colour;
};

QWidget* metricBox(const QString& label, const QString& value) {
    auto* box = layout::Column{styledText(label, TextStyle::caption, Tone::normal), styledText(value, TextStyle::body, Tone::strong)}
                    .margins(Space::none, Space::none, Space::xxl, Space::none)
                    .spacing(Space::xs)
                    .widget();
    // summaryText reads this property back and knows a metric box by it.
    box->setProperty("metricText", label + QStringLiteral(": ") + value);
    return box;
}

// The operations that wait for this one to succeed.
std::vector<OutboundOperation> waitingOn(const std::vector<OutboundOperation>& unresolved, const OutboundOperation& op) {
    // Only a dependency on the success of this very operation counts. One that needs an entity to
    // exist is not looked at here.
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
    setProperty("attention", _item.needsAttention);  // the application sheet draws the frame
    const OutboundOperation& o = _item.operation;
    auto* title = styledText(outboundRowTitle(o.kind, _item.title), TextStyle::bodySmall, Tone::strong);
    title->setObjectName(QStringLiteral("rowTitle"));
    auto* info = new PlainLabel;
    info->setPixmap(AppIcons::get(QStringLiteral("info"), QColor::fromRgba(AppColors::textGrey), 18));
    QBoxLayout* column = nullptr;
    layout::Column{layout::Row{layout::Cell{title, 1}, new StatusChip(o.status), info}.spacing(Space::xs)}
        .styleMargins()
        .spacing(Space::xs)
        .into(column)
        .attachTo(this);
    for (const auto& reason : _item.blockReasons) {
        auto* line = new PlainLabel(outboundBlockText(reason));
        line->setObjectName(QStringLiteral("blockReason"));
        column->addWidget(line);
    }
    if (o.lastErrorMessage && !o.lastErrorMessage->isEmpty()) {
        auto* error = new PlainLabel(*o.lastErrorMessage);
        error->setObjectName(QStringLiteral("lastError"));
        error->setWordWrap(true);
        setTone(error, Tone::danger);
        column->addWidget(error);
    }
    QBoxLayout* bottom = nullptr;
    QLayout* bottomRow = layout::Row{layout::Cell{new PlainLabel(Localization::text(QStringLiteral("SYNC_QUEUE_ATTEMPTS"),
                                                           {{QStringLiteral("value"), QString::number(o.attemptCount)}})),
                             1}}
        .spacing(Space::xs)
        .into(bottom)
        .build();
    // The conflict button depends on the conflict alone, the other two also on the operation not
    // being settled. An unsettled, cancellable operation without a conflict gets retry and cancel;
    // a settled one in conflict gets only the resolve button.
    QStringList keys;
    const bool settled = isTerminal(o.status);
    if (_item.isProductConflict()) keys << QStringLiteral("SYNC_QUEUE_RESOLVE_CONFLICT");
    if (!settled) keys << QStringLiteral("SYNC_QUEUE_RETRY");
    if (!settled && _item.isCancellable()) keys << QStringLiteral("SYNC_QUEUE_CANCEL");
    for (const QString& key : keys) {
        auto* button = new QPushButton(l10n(key));
        // The untranslated key serves as object name and as the action passed to the callback, so
        // actions() and act() do not depend on the language.
        button->setObjectName(key);
        connect(button, &QPushButton::clicked, this, [this, key] {
            if (_onAction) _onAction(key);
        });
        bottom->addWidget(button);
    }
    column->addLayout(bottomRow);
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
    // Qt delivers the release to where the press began even when the pointer has moved away, so
    // the position is tested: pressing, dragging off the row and letting go opens nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && _onAction)
        _onAction(QStringLiteral("details"));
}

// ---- queue dialog ----

OutboundSyncQueueDialog::OutboundSyncQueueDialog(OutboundSyncQueueServices services, QWidget* parent)
    : QWidget(parent), _services(std::move(services)) {
    setObjectName(QStringLiteral("OutboundSyncQueueDialog"));
    // Created before the controls, whose handlers send their events to it, and before the first
    // render, which needs its state.
    _bloc = std::make_shared<OutboundSyncBloc>(_services.engine, _services.queue, _services.companyId, _services.mayActOnQueue);

    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refresh"));
    refresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    setPlainToolTip(refresh, l10n(msgKey("SYNC_QUEUE_REFRESH")));
    connect(refresh, &QToolButton::clicked, this, [this] { _bloc->add(OutboundSyncRefreshRequested{}); });
    auto* close = new CircularButton({.onTap =
                                          [this] {
                                              // This widget is only the content, so closing means
                                              // finishing the nearest QDialog around it with
                                              // result 0. Without such a dialog the button does
                                              // nothing.
                                              for (QWidget* w = this; w; w = w->parentWidget())
                                                  if (auto* d = qobject_cast<QDialog*>(w)) {
                                                      d->done(0);
                                                      return;
                                                  }
                                          },
                                      .icon = AppIcons::close(),
                                      .padding = 12,
                                      .width = 40,
                                      .height = 40});
    _summary = layout::Row{}.into(_summaryRow).widget();
    layout::Column{
        layout::Row{layout::Cell{styledText(l10n(msgKey("SYNC_QUEUE_TITLE")), TextStyle::sectionTitle, Tone::strong), 1}, refresh, close}
            .spacing(Space::xs),
        _summary,
        buildFilters(),
        layout::Cell{buildList(), 1},
    }.styleMargins().spacing(Space::xs).attachTo(this);

    // The order matters: the first render needs the summary, filters and list built above, and the
    // start event goes out only after the subscription, so that no state it brings about is
    // missed.
    render(_bloc->state());
    _states = _bloc->stream().listen([this](const OutboundSyncState& state) { render(state); });
    _bloc->add(OutboundSyncStarted{});
}

QWidget* OutboundSyncQueueDialog::buildFilters() {
    _search = new QLineEdit;
    _search->setPlaceholderText(l10n(msgKey("SYNC_QUEUE_SEARCH_HINT")));
    _search->addAction(AppIcons::search(), QLineEdit::LeadingPosition);
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) { _bloc->add(OutboundSyncSearchChanged{text}); });
    _kinds = new QComboBox;
    _kinds->addItem(l10n(msgKey("SYNC_QUEUE_ALL_KINDS")), -1);
    for (const auto kind : kindOrder) _kinds->addItem(outboundKindLabel(kind), static_cast<int>(kind));
    // activated is emitted for a choice by the user, not for setCurrentIndex, so render can move
    // the selection without an event coming back.
    connect(_kinds, &QComboBox::activated, this, [this](int index) {
        const int value = _kinds->itemData(index).toInt();
        OutboundSyncFilterChanged change;
        // An empty set means no restriction. Index 0 holds -1 and gives the empty set; index 2
        // holds orderCreate and gives a set with just that kind.
        change.kinds = value < 0 ? std::set<OutboundOperationKind>{}
                                 : std::set<OutboundOperationKind>{static_cast<OutboundOperationKind>(value)};
        _bloc->add(change);
    });
    _terminal = new QCheckBox(l10n(msgKey("SYNC_QUEUE_SHOW_TERMINAL")));
    connect(_terminal, &QCheckBox::toggled, this, [this](bool on) {
        if (on == _bloc->state().showTerminal) return;
        OutboundSyncFilterChanged change;
        change.showTerminal = on;
        _bloc->add(change);
    });
    return layout::Row{layout::Cell{_search, 1}, _kinds, _terminal}.spacing(Space::xs).widget();
}

QWidget* OutboundSyncQueueDialog::buildList() {
    _empty = new PlainLabel(l10n(msgKey("SYNC_QUEUE_EMPTY")));
    _empty->setAlignment(Qt::AlignCenter);
    auto* listBox = layout::Column{layout::Cell{_empty, 1}}.styleMargins().spacing(Space::s).into(_list).widget();
    return layout::scroll(listBox);
}

OutboundSyncQueueDialog::~OutboundSyncQueueDialog() {
    // Once the subscription is cancelled, closing the bloc can no longer lead to a render of a
    // widget that is being destroyed. Closing also tells a conversation that still holds the bloc,
    // through isClosed, not to send anything more.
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

// isVisibleTo asks whether the label would show if this dialog did, so the answer also holds
// before the dialog is first shown.
bool OutboundSyncQueueDialog::showsEmpty() const { return _empty->isVisibleTo(this); }

// Summary and rows are rebuilt from scratch for each state, while the filter controls are kept and
// only adjusted. The search field is left alone, so typing is not disturbed.
void OutboundSyncQueueDialog::render(const OutboundSyncState& state) {
    // Summary.
    while (QLayoutItem* it = _summaryRow->takeAt(0)) {
        if (it->widget()) it->widget()->deleteLater();
        delete it;
    }
    _summaryRow->addWidget(metricBox(l10n(msgKey("SYNC_QUEUE_UNRESOLVED")), QString::number(state.summary.unresolvedCount())));
    _summaryRow->addWidget(metricBox(l10n(msgKey("SYNC_QUEUE_NEEDS_ATTENTION")), QString::number(state.summary.needsAttentionCount)));
    if (state.summary.oldestAgeSeconds)
        _summaryRow->addWidget(metricBox(l10n(msgKey("SYNC_QUEUE_OLDEST")), outboundFormatAge(*state.summary.oldestAgeSeconds)));
    _summaryRow->addStretch();

    // Filters, without sending their changes back.
    int kindIndex = 0;
    // The combo can show one kind or all: none or several kinds in the state both select index 0,
    // while a set with orderEdit alone selects index 3.
    if (state.kinds.size() == 1) kindIndex = _kinds->findData(static_cast<int>(*state.kinds.begin()));
    if (_kinds->currentIndex() != kindIndex) _kinds->setCurrentIndex(kindIndex);
    if (_terminal->isChecked() != state.showTerminal) {
        // toggled would fire on setChecked; blocking it keeps the state's own value from going
        // back as a user's change.
        const QSignalBlocker block(_terminal);
        _terminal->setChecked(state.showTerminal);
    }

    // Rows.
    while (QLayoutItem* it = _list->takeAt(0)) {
        if (auto* row = qobject_cast<OutboundQueueRow*>(it->widget())) {
            // Detached at once because rows() searches the children: otherwise it would return old
            // rows next to the new ones until the deferred deletion runs. The deletion is deferred
            // since the row may be the one whose click is still being handled. The empty label
            // fails the cast and survives for the next render.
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
    // Each callback holds its own copy of the item, so a click acts on what the row showed.
    for (const auto& item : visible)
        _list->addWidget(new OutboundQueueRow(item, [this, item](const QString& action) { act(item, action); }));
    _list->addStretch();
}

OutboundQueueLookups OutboundSyncQueueDialog::lookups() const {
    // The closures hold the queue and the callbacks themselves instead of this widget, so they do
    // not depend on the dialog still being there.
    OutboundQueueLookups l;
    auto queue = _services.queue;
    auto company = _services.companyId;
    // The company is asked for at each call, not when the lookups are made. A QCoro task runs at
    // once up to its first suspension, so the captures are read before the caller can drop the
    // closure, as cancelAfterConfirmation does.
    l.unresolved = [queue, company]() -> QCoro::Task<std::vector<OutboundOperation>> {
        auto loading = queue->loadUnresolved(company ? company() : QString());
        co_return co_await loading;
    };
    l.byId = [queue](QString id) { return queue->byId(std::move(id)); };
    l.saleNumber = _services.saleNumber;
    return l;
}

void OutboundSyncQueueDialog::act(const OutboundQueueItem& item, const QString& action) {
    // Wraps a task so that openConversations counts it until it ends, by return or by exception.
    // The lambda captures nothing, as it is gone when act returns while the coroutine goes on; the
    // count comes in as a shared pointer held by the coroutine's frame.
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
        _tasks.start(counted(_conversations, cancelAfterConfirmation(item)), QStringLiteral("OutboundSyncQueueDialog: cancel"));
    } else if (action == QLatin1String("SYNC_QUEUE_RESOLVE_CONFLICT")) {
        _tasks.start(counted(_conversations, showProductConflictDialog(_bloc, QPointer<QWidget>(this), item, lookups())),
                     QStringLiteral("OutboundSyncQueueDialog: product conflict"));
    } else if (action == QLatin1String("details")) {
        _tasks.start(counted(_conversations, showOutboundOperationDetailsDialog(this, item)),
                     QStringLiteral("OutboundSyncQueueDialog: details"));
    }
}

QCoro::Task<QString> OutboundSyncQueueDialog::saleNumberOf(QString entityId) {
    const auto saleNumber = _services.saleNumber;
    if (!saleNumber) co_return entityId;
    auto naming = saleNumber(entityId);
    co_return co_await _tasks.guard(std::move(naming));
}

QCoro::Task<> OutboundSyncQueueDialog::cancelAfterConfirmation(OutboundQueueItem item) {
    auto bloc = _bloc;
    const OutboundOperation op = item.operation;
    // What a cancel would lose, read afresh: the change of this sale, and whatever waits on it
    // (which the engine refuses to strand).
    auto unresolved = lookups().unresolved();
    const std::vector<OutboundOperation> queued = co_await _tasks.guard(std::move(unresolved));
    const auto dependents = waitingOn(queued, op);
    const QString number = co_await saleNumberOf(op.entityId);
    if (!dependents.empty()) {
        // The message names sales, the log counts operations. Two edits of sale 17 and one of sale
        // 18 waiting here give the numbers 17 and 18 with the plural for 2, and a logged count of
        // 3.
        QStringList numbers;
        for (const auto& d : dependents) {
            const QString n = co_await saleNumberOf(d.entityId);
            if (!numbers.contains(n)) numbers << n;
        }
        Log::w(QStringLiteral("OutboundSyncQueueDialog: not cancelling ") + op.operationId + QStringLiteral(" — ") +
               QString::number(dependents.size()) + QStringLiteral(" queued operation(s) wait on it"));
        AppFlashBar::show(this, l10nPlural("SYNC_QUEUE_CANCEL_BLOCKED", double(numbers.size()),
                                           {{QStringLiteral("numbers"), numbers.join(QStringLiteral(", "))}}),
                          FlashBarType::warning);
        co_return;
    }
    const QString key = op.kind == OutboundOperationKind::orderDelete ? QStringLiteral("SYNC_QUEUE_CANCEL_DELETE_DESCRIPTION")
                                                                      : QStringLiteral("SYNC_QUEUE_CANCEL_EDIT_DESCRIPTION");
    auto confirmation = confirmQueueAction(this, Localization::text(key, {{QStringLiteral("number"), number}}),
                                           QStringLiteral("SYNC_QUEUE_CANCEL_TITLE"));
    const bool confirmed = co_await _tasks.guard(std::move(confirmation));
    if (!confirmed || bloc->isClosed()) co_return;
    auto restore = _services.cancelOrderDeletion;
    // Without a deletion to undo, or without the command for it, the plain cancel is requested
    // through the bloc.
    if (op.kind != OutboundOperationKind::orderDelete || !restore) {
        bloc->add(OutboundSyncCancelRequested{op.operationId});
        co_return;
    }
    // The restore command is called directly and not through the bloc, which was given the same
    // permission callback, so the permission is tested here. A missing callback counts as a
    // refusal.
    if (!_services.mayActOnQueue || !_services.mayActOnQueue()) {
        Log::e(QStringLiteral("OutboundSyncQueueDialog: cancel refused: the queue actions need the debug menu's permission"));
        co_return;
    }
    co_await _tasks.guard(restoreDeletedSale(restore, op.operationId));
    if (!bloc->isClosed()) bloc->add(OutboundSyncRefreshRequested{});
}

QCoro::Task<> showOutboundSyncQueueDialog(QWidget* context, OutboundSyncQueueServices services) {
    auto* content = new OutboundSyncQueueDialog(std::move(services));
    if (context) {
        // At most 1000 by 700, and at most the window less 48 in each direction: a window of 900
        // by 800 gives 852 by 700. Without a context no size is fixed.
        const QSize window = context->window()->size();
        content->setFixedSize(std::min(1000, window.width() - 48), std::min(700, window.height() - 48));
    }
    auto showing = showDialogCustom(context, content);
    co_await showing;
}

}  // namespace marvo
