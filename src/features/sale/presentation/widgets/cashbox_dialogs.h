#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/async/stream.h"
#include "core/presentation/task_scope.h"
#include "features/till/public/sale_reference_entities.h"
#include "shared/domain/cashbox_entity.h"
#include "shared/domain/shop_entity.h"

class QComboBox;
class QLabel;
class QProgressBar;
class QStackedWidget;
class QTimer;

namespace marvo {

class CustomButton;
class SaleBloc;
class SaleShiftGateBloc;
class SaleScreenServices;

// Moves this device to another cashbox (possibly of another shop). The move counts only when the
// back office confirms it over the websocket, and the dialog waits for that at most `answerWait`;
// APPLY acts only on the cashbox the picker shows. Closes with the new cashbox id.
class ChangeCashBoxDialog : public QWidget {
public:
    static constexpr std::chrono::milliseconds kAnswerWait{30000};
    enum class Status { initial, inProgress, success, failure };

    ChangeCashBoxDialog(SaleScreenServices& services, QString currentCashboxId, QString currentShopId,
                        std::chrono::milliseconds answerWait = kAnswerWait, QWidget* parent = nullptr);
    ~ChangeCashBoxDialog() override;

    void selectShop(const QString& shopId, std::optional<QString> cashboxId = std::nullopt);
    void selectCashbox(const QString& cashboxId);  // empty: no choice
    void apply();

    [[nodiscard]] QComboBox* shopPicker() const { return _shopPicker; }
    [[nodiscard]] QComboBox* cashboxPicker() const { return _cashboxPicker; }
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }
    [[nodiscard]] Status status() const { return _status; }
    [[nodiscard]] QString errorMessage() const { return _error; }
    [[nodiscard]] std::optional<QString> selectedCashboxId() const;
    [[nodiscard]] bool loaded() const { return _loaded; }

private:
    QCoro::Task<> load();
    QCoro::Task<> loadCashboxes(QString shopId, std::optional<QString> cashboxId);
    QCoro::Task<> request(QString cashboxId);
    void settle(bool success, QString message);
    void render();

    SaleScreenServices& _services;
    QString _currentCashboxId;
    QString _currentShopId;
    std::chrono::milliseconds _answerWait;
    std::vector<ShopEntity> _shops;
    std::vector<CashboxEntity> _cashBoxes;
    std::optional<QString> _selectedShopId;
    Status _status = Status::initial;
    QString _error;
    QString _requestedId;     // the cashbox asked for
    bool _loaded = false;
    bool _rendering = false;
    QComboBox* _shopPicker;
    QComboBox* _cashboxPicker;
    CustomButton* _apply;
    TaskScope _tasks;
};

// Guards leaving the cash shift: confirms, refuses offline, waits while orders of this device are
// unsent or on their way, shows orders that failed to synchronise, and only then asks the
// shift gate to leave, showing the real outcome of that request. Closes with 1 when left.
class ExitCashboxDialog : public QWidget {
public:
    enum class View { confirm, noInternet, process, errors };

    ExitCashboxDialog(SaleBloc& bloc, SaleShiftGateBloc& gate, SaleScreenServices& services, std::function<void()> goToErrors,
                      std::chrono::milliseconds tick = std::chrono::milliseconds(1000), QWidget* parent = nullptr);
    ~ExitCashboxDialog() override;

    void confirm();
    [[nodiscard]] View view() const;
    [[nodiscard]] int progressPercent() const;
    [[nodiscard]] QLabel* errorsText() const { return _errorsText; }
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }

private:
    QCoro::Task<> runConfirm();
    QCoro::Task<> tick();
    void exitShift();
    void showView(View view);
    void applyCounts(const OrderSyncCounts& counts);
    void finishExit(bool success, const QString& message);

    SaleBloc& _bloc;
    SaleShiftGateBloc& _gate;
    SaleScreenServices& _services;
    std::function<void()> _goToErrors;
    bool _offline = false;
    bool _waiting = false;
    bool _exiting = false;
    double _progress = 0;
    QStackedWidget* _stack;
    QProgressBar* _bar;
    QLabel* _percent;
    QLabel* _errorsText;
    CustomButton* _confirm;
    QTimer* _timer;
    Subscription _connection;
    Subscription _exitWatch;
    TaskScope _tasks;
};

}  // namespace marvo
