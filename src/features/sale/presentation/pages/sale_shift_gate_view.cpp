/*
 * Turns the sale state into a gate decision and, while the gate holds the sale back, shows a
 * closed-shift notice or a shift page made by the host. The decision and loading checks are plain
 * functions of SaleState. A request for the page waits one event-loop turn, reads the state again
 * and only then builds the page. The page's answer comes back through a callback, is put off
 * another turn and becomes a StartSaleEvent on the controller. Notice and page share one layout,
 * with the notice hidden when a page goes in and shown again when it is dropped.
 */
#include "features/sale/presentation/pages/sale_shift_gate_view.h"

#include <QLabel>
#include <QLayout>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/sale/presentation/pages/new_sale_page.h"
#include "features/sale/presentation/sale_bloc.h"

namespace marvo {

namespace {
// Writes an absent value as null, so that the log tells it from an empty string.
QString opt(const std::optional<QString>& v) { return v ? *v : QStringLiteral("null"); }
}  // namespace

// ---- The gate ---------------------------------------------------------------------------------

CashboxGate cashboxGateDecision(const SaleState& s) {
    // The first match wins, so the order is part of the rule: a closing request asks for the shift
    // page even with finances disabled, because it is tested before them.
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
    // An unset isClosable counts as false: a history device without it passes as ready, while a
    // missing device or a true value asks for the page.
    if (!s.historyDevice || s.historyDevice->isClosable.value_or(false)) return {QStringLiteral("deviceNotJoined"), true};
    return {QStringLiteral("ready"), false};
}

bool saleIsLoading(const SaleState& s) {
    // Empty permissions alone count as loading, even when no request is running.
    return s.permissions.empty() || s.getUserSelfStatus == RequestStatus::inProgress ||
           s.getCashboxStatus == RequestStatus::inProgress || s.getHistoryDevice == RequestStatus::inProgress ||
           s.joinCashboxShift == RequestStatus::inProgress || s.createOrderStatus == RequestStatus::inProgress ||
           s.createPostponeStatus == RequestStatus::inProgress;
}

SaleShiftGateView::SaleShiftGateView(std::shared_ptr<SaleBloc> controller,
                                     std::function<QWidget*(ShiftPageRequest)> makeShiftPage, bool shopHasWebKassa)
    : _controller(std::move(controller)), _makeShiftPage(std::move(makeShiftPage)), _shopHasWebKassa(shopHasWebKassa) {
    setObjectName(QStringLiteral("saleShiftGate"));
    _gateNotice = new QWidget;
    _gateText = styledText(l10n(msgKey("NEW_SALE_SHIFT_CLOSED")), TextStyle::sectionTitle, Tone::strong);
    _gateText->setAlignment(Qt::AlignCenter);
    _gateText->setWordWrap(true);
    auto* gateHint = styledText(l10n(msgKey("NEW_SALE_SHIFT_CLOSED_HINT")), TextStyle::body, Tone::normal);
    gateHint->setAlignment(Qt::AlignCenter);
    gateHint->setWordWrap(true);
    layout::Column{layout::stretch, _gateText, gateHint, layout::stretch}.margins(Space::xxxl).spacing(Space::l).attachTo(_gateNotice);
    // Gives this view the layout that showShiftPage later adds the page to.
    layout::Column{_gateNotice}.margins(Space::none).attachTo(this);
}

// The shift page is a page of its own that starts its own work: it is built after the render,
// when the gate still asks for it then.
void SaleShiftGateView::askForShiftPage() {
    // The asked flag folds several requests within one turn into a single build.
    if (_shiftPage || _shiftPageAsked || !_makeShiftPage) return;
    _shiftPageAsked = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the decision, so that a gate that no longer asks can ask again later.
        _shiftPageAsked = false;
        const SaleState& s = _controller->state();
        if (!_shopHasWebKassa && cashboxGateDecision(s).showsShiftPage) showShiftPage(s);
    });
}

void SaleShiftGateView::showShiftPage(const SaleState& s) {
    if (_shiftPage || !_makeShiftPage) return;
    ShiftPageRequest request;
    request.userShopId = s.user.currentShopId;
    request.userCashboxId = s.user.currentCashboxId;
    // The callback may outlive this view, hence the QPointer, checked before the answer is queued.
    request.onShiftJoined = [self = QPointer<SaleShiftGateView>(this)](std::optional<QString> historyId,
                                                                       std::optional<QString> cashboxId) {
        if (!self) return;
        // The shift page may answer while it draws: the sale goes on once that is over.
        QTimer::singleShot(0, self, [self, historyId, cashboxId] { self->onShiftJoined(historyId, cashboxId); });
    };
    QWidget* page = _makeShiftPage(std::move(request));
    // Without a page the notice stays up, and a later request tries again.
    if (!page) return;
    _shiftPage = page;
    _gateNotice->hide();
    layout()->addWidget(page);
    page->show();  // the gate is on screen already: shown now, not on the next turn
}

void SaleShiftGateView::dropShiftPage() {
    if (!_shiftPage) return;
    // Later: the shift page may be inside its own callback.
    _shiftPage->hide();
    _shiftPage->deleteLater();
    // Cleared at once: the QPointer would otherwise stay set until the deferred delete, and a new
    // request would be refused.
    _shiftPage = nullptr;
    _gateNotice->show();
}

void SaleShiftGateView::onShiftJoined(const std::optional<QString>& historyId, const std::optional<QString>& cashboxId) {
    const SaleState& s = _controller->state();
    Log::i(QStringLiteral("[cashbox-gate] connect screen returned: connectedCashboxId=\"%1\" historyId=%2 boundCashboxId=\"%3\"")
               .arg(cashboxId.value_or(QString()), opt(historyId), s.user.currentCashboxId));
    // A cashbox id of "7" starts the sale with {false, "7"}; an absent or empty one with {true,
    // nullopt}. The history id is only logged.
    if (cashboxId && !cashboxId->isEmpty())
        _controller->add(StartSaleEvent{false, *cashboxId});
    else
        _controller->add(StartSaleEvent{true, std::nullopt});
}

}  // namespace marvo
