#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <optional>

#include "features/main_window/public/main_window_entities.h"
#include "shared/domain/order_entity.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

namespace marvo {

class CustomButton;

// The logout confirmation, a side sheet: closes with "yes" (click on LOGOUT_YES), "force" (long
// press on it) or nothing.
class LogoutConfirmSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* yes = "yes";
    static constexpr const char* force = "force";
    explicit LogoutConfirmSheet(QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* yesButton() const { return _yes; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _yes;
    CustomButton* _cancel;
};

// Unsent work stands in the way of a logout. Closes with `forceLogout` or 0.
class SyncRequiredDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int forceLogout = 2;
    // `unsent`: what is not sent yet, by kind; the dialog names each kind with its count, and the
    // repayments whose answer was lost, which the logout keeps.
    explicit SyncRequiredDialog(bool needsUser, std::map<UnsentWorkKind, int> unsent = {}, int repaymentsInDoubt = 0,
                                QWidget* parent = nullptr);
    // The same for a whole summary: it also names the open cheques and the drafts and postponed
    // sales, which the logout deletes.
    explicit SyncRequiredDialog(const UnsentWorkSummary& summary, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* logoutAnywayButton() const { return _anyway; }
    // Closes with 0: the user stays signed in.
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _anyway;
    CustomButton* _cancel;
};

// The second confirmation before unsent work is discarded, naming the work by kind (`summary`).
// Closes with `confirmed` or 0.
class ForceLogoutConfirmDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int confirmed = 1;
    explicit ForceLogoutConfirmDialog(const UnsentWorkSummary& summary = {}, QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _confirm;
    CustomButton* _cancel;
};

// The program's name, version and holder.
class AppInfoDialog : public QWidget {
    Q_OBJECT
public:
    AppInfoDialog(const QString& version, const QString& buildNumber, QWidget* parent = nullptr);
};

// The workstation has been offline too long; its only button runs `retry`.
class BeOnlineDialog : public QWidget {
    Q_OBJECT
public:
    explicit BeOnlineDialog(std::function<void(QWidget*)> retry, QWidget* parent = nullptr);
};

// The shift a cashier opened or joined on the shift page.
struct OpenedShift {
    QString historyId;
    QString cashboxId;  // the cashbox chosen there; may be empty
};
// Shows the shift page over `over` for the shop with the cashbox preselected, and answers the
// shift opened or joined there, or none when the page closed without one.
using ShiftOpener = std::function<QCoro::Task<std::optional<OpenedShift>>(QWidget* over, QString shopId, QString cashboxId)>;
using ShiftReconnect =
    std::function<QCoro::Task<>(QString cashboxId, QString oldCashboxHistoryId, QString newCashboxHistoryId)>;

// A cash shift that still holds sales of this workstation was closed. Its only button opens the
// shift page; once a shift is opened or joined there the sales are reconnected to it. The notice
// closes with the shift page, whether a shift was opened or not.
class CashboxHistoryClosed : public QWidget {
    Q_OBJECT
public:
    CashboxHistoryClosed(ClosedHistoryData closed, ShiftOpener openShift, ShiftReconnect reconnect,
                         QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* reconnectButton() const { return _button; }
    // What the button does.
    QCoro::Task<> reconnect();

private:
    ClosedHistoryData _closed;
    ShiftOpener _openShift;
    ShiftReconnect _reconnect;
    CustomButton* _button;
    bool _busy = false;
};

// A round close button for the top right corner of a dialog.
QWidget* dialogCloseButton(std::function<void()> onClose);

}  // namespace marvo
