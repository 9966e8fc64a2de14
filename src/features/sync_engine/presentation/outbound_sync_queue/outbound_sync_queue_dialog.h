#pragma once

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_state.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_operation_details_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/product_conflict_dialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QBoxLayout;

namespace marvo {

class OutboundQueueRepository;
class OutboundSyncBloc;
class OutboundSyncEngine;

// What the queue dialog is made of: the session's engine and queue, the signed-in company, the
// permission to act on rows, and the numbers of sales for the confirmations.
struct OutboundSyncQueueServices {
    std::shared_ptr<OutboundSyncEngine> engine;
    std::shared_ptr<OutboundQueueRepository> queue;
    std::function<QString()> companyId;
    std::function<bool()> mayActOnQueue;
    std::function<QCoro::Task<QString>(QString orderId)> saleNumber;
    // Cancels a queued deletion of a sale and gives the sale back to the device (the outbound
    // side's command). None: the engine's plain cancel, which leaves the local copy deleted.
    std::function<QCoro::Task<>(QString operationId)> cancelOrderDeletion;
};

// One queue row: title and status, block reasons, last error, attempts and the row's actions.
class OutboundQueueRow : public QFrame {
    Q_OBJECT
public:
    OutboundQueueRow(OutboundQueueItem item, std::function<void(const QString& action)> onAction, QWidget* parent = nullptr);
    [[nodiscard]] const OutboundQueueItem& item() const { return _item; }
    // The keys of the buttons shown, in order.
    [[nodiscard]] QStringList actions() const;
    [[nodiscard]] QString text() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    OutboundQueueItem _item;
    std::function<void(const QString&)> _onAction;
};

// The outbound queue of the signed-in company, live: a summary, filters and one row per operation.
// It owns its controller for as long as it is shown.
class OutboundSyncQueueDialog : public QWidget {
    Q_OBJECT
public:
    explicit OutboundSyncQueueDialog(OutboundSyncQueueServices services, QWidget* parent = nullptr);
    ~OutboundSyncQueueDialog() override;

    [[nodiscard]] std::shared_ptr<OutboundSyncBloc> bloc() const { return _bloc; }
    [[nodiscard]] QList<OutboundQueueRow*> rows() const;
    [[nodiscard]] QString summaryText() const;
    [[nodiscard]] bool showsEmpty() const;
    [[nodiscard]] QLineEdit* searchField() const { return _search; }
    [[nodiscard]] QComboBox* kindChoice() const { return _kinds; }
    [[nodiscard]] QCheckBox* showTerminal() const { return _terminal; }

    // The row's buttons and its tap (tests call them as the buttons do).
    void act(const OutboundQueueItem& item, const QString& action);
    // Conversations (confirmations, the conflict dialog) still open.
    [[nodiscard]] int openConversations() const { return *_conversations; }

private:
    void render(const OutboundSyncState& state);
    QWidget* buildFilters();
    QWidget* buildList();
    QCoro::Task<> cancelAfterConfirmation(OutboundQueueItem item);
    // The sale number shown for an entity: its own id when no number can be read.
    QCoro::Task<QString> saleNumberOf(QString entityId);
    [[nodiscard]] OutboundQueueLookups lookups() const;

    OutboundSyncQueueServices _services;
    std::shared_ptr<OutboundSyncBloc> _bloc;
    Subscription _states;
    QWidget* _summary = nullptr;
    QBoxLayout* _summaryRow = nullptr;
    QLineEdit* _search = nullptr;
    QComboBox* _kinds = nullptr;
    QCheckBox* _terminal = nullptr;
    QBoxLayout* _list = nullptr;
    QLabel* _empty = nullptr;
    std::shared_ptr<int> _conversations = std::make_shared<int>(0);
    TaskScope _tasks;
};

// Shows the queue dialog over `context`; completes when it closes.
QCoro::Task<> showOutboundSyncQueueDialog(QWidget* context, OutboundSyncQueueServices services);

}  // namespace marvo
