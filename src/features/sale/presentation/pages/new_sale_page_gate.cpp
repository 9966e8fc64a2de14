// The cash-shift gate: whether the sale may go on, and the shift page shown in its place.
#include <QLayout>
#include <QStackedWidget>
#include <QTimer>

#include "core/services/logging/log.h"
#include "features/sale/presentation/pages/new_sale_page.h"

namespace marvo {

namespace {
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
}  // namespace

// ---- The gate ---------------------------------------------------------------------------------

CashboxGate cashboxGateDecision(const SaleState& s) {
    if (s.getUserSelfStatus == RequestStatus::inProgress) return {QStringLiteral("getUserSelfInProgress"), false};
    if (s.joinCashboxShift == RequestStatus::inProgress) return {QStringLiteral("joinInProgress"), false};
    if (s.hasClosingRequest) return {QStringLiteral("hasClosingRequest"), true};
    if (!s.financesEnabled) return {QStringLiteral("financesDisabled"), false};
    if (s.user.currentCashboxId.isEmpty()) return {QStringLiteral("noCurrentCashboxId"), true};
    if (s.getCashboxStatus == RequestStatus::inProgress) return {QStringLiteral("cashboxStatusInProgress"), false};
    if (!s.isOnline) return {QStringLiteral("offline"), false};
    if (!s.cashBoxStatus || s.cashBoxStatus->history.actionType != ActionType::open)
        return {QStringLiteral("shiftNotOpen"), true};
    if (s.getHistoryDevice == RequestStatus::inProgress) return {QStringLiteral("historyDeviceInProgress"), false};
    if (s.cashboxReconnectRequired) return {QStringLiteral("cashboxReconnectRequired"), true};
    if (!s.historyDevice || s.historyDevice->isClosable.value_or(false)) return {QStringLiteral("deviceNotJoined"), true};
    return {QStringLiteral("ready"), false};
}

bool saleIsLoading(const SaleState& s) {
    return s.permissions.empty() || s.getUserSelfStatus == RequestStatus::inProgress ||
           s.getCashboxStatus == RequestStatus::inProgress || s.getHistoryDevice == RequestStatus::inProgress ||
           s.joinCashboxShift == RequestStatus::inProgress || s.createOrderStatus == RequestStatus::inProgress ||
           s.createPostponeStatus == RequestStatus::inProgress;
}

// The shift page is a page of its own that starts its own work: it is built after the render,
// when the gate still asks for it then.
void NewSalePage::askForShiftPage() {
    if (_shiftPage || _shiftPageAsked || !_options.shiftPage) return;
    _shiftPageAsked = true;
    QTimer::singleShot(0, this, [this] {
        _shiftPageAsked = false;
        const SaleState& s = controller().state();
        if (!_argument.shopHasWebKassa && cashboxGateDecision(s).showsShiftPage) showShiftPage(s);
    });
}

void NewSalePage::showShiftPage(const SaleState& s) {
    if (_shiftPage || !_options.shiftPage) return;
    ShiftPageRequest request;
    request.userShopId = s.user.currentShopId;
    request.userCashboxId = s.user.currentCashboxId;
    request.onShiftJoined = [this, gone = _tasks.token()](std::optional<QString> historyId, std::optional<QString> cashboxId) {
        if (gone.isCancelled()) return;
        // The shift page may answer while it draws: the sale goes on once that is over.
        QTimer::singleShot(0, this, [this, historyId, cashboxId] { onShiftJoined(historyId, cashboxId); });
    };
    QWidget* page = _options.shiftPage(std::move(request));
    if (!page) return;
    _shiftPage = page;
    _gateNotice->hide();
    _gate->layout()->addWidget(page);
    page->show();  // the gate is on screen already: shown now, not on the next turn
}

void NewSalePage::dropShiftPage() {
    if (!_shiftPage) return;
    // Later: the shift page may be inside its own callback.
    _shiftPage->hide();
    _shiftPage->deleteLater();
    _shiftPage = nullptr;
    _gateNotice->show();
}

void NewSalePage::onShiftJoined(const std::optional<QString>& historyId, const std::optional<QString>& cashboxId) {
    const SaleState& s = controller().state();
    Log::i(QStringLiteral("[cashbox-gate] connect screen returned: connectedCashboxId=\"%1\" historyId=%2 boundCashboxId=\"%3\"")
               .arg(cashboxId.value_or(QString()), opt(historyId), s.user.currentCashboxId));
    if (cashboxId && !cashboxId->isEmpty())
        controller().add(StartSaleEvent{false, *cashboxId});
    else
        controller().add(StartSaleEvent{true, std::nullopt});
}

}  // namespace marvo
