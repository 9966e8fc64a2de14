/*
 * Builds two dialogs whose server work runs as coroutines held in a task set that the destructors
 * end. The first lists shops and their cashboxes, sends the chosen cashbox, and closes with result
 * 1 once the change is accepted. The second closes the shift: it checks the order counts, shows
 * progress on a timer while orders are undelivered, then asks the gate bloc to exit and waits for
 * the outcome on its stream. Both redraw from member state, so state must be set before a render
 * or page switch. Refusals are shown in a flash bar and leave the dialog open for another try.
 */
#include "features/sale/presentation/widgets/cashbox_dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QBoxLayout>

#include <algorithm>

#include "core/async/attempt.h"
#include "core/async/detached.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/sale/presentation/pages/sale_screen_services.h"
#include "features/sale/presentation/sale_bloc.h"
#include "features/sale/presentation/sale_shift_gate_bloc.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"

namespace marvo {

namespace {


// The dialogs' buttons share one width; the close mark and the apply button one height.
constexpr int buttonWidth = 240;
constexpr int headingHeight = 48;
constexpr int pickerHeight = 56;
constexpr int progressWidth = 400;

// The button is created without a parent; the layout it is placed in takes it over.
CustomButton* button(const QString& text, bool primary, std::function<void()> onPressed) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.width = buttonWidth;
    p.color = AppColors::color(primary ? AppColors::primary : AppColors::panelGrey);
    p.textColor = AppColors::color(primary ? AppColors::white : AppColors::primary);
    return new CustomButton(p);
}

// The back office's own words for a closed cashbox get the program's text.
QString refusalText(const QString& message) {
    // The match is on English words in the answer, ignoring case, so "Cashbox is closed." gets the
    // localized text. Other non-empty messages are shown as received, and an empty one becomes the
    // general failure text.
    if (message.contains(QLatin1String("cashbox is closed"), Qt::CaseInsensitive))
        return l10n(msgKey("NEW_SALE_CASHBOX_CLOSED"));
    return message.isEmpty() ? l10n(msgKey("NEW_SALE_CASHBOX_CHANGE_FAILED")) : message;
}

}  // namespace

// ---- Change cashbox ---------------------------------------------------------------------------

ChangeCashBoxDialog::ChangeCashBoxDialog(SaleScreenServices& services, QString currentCashboxId, QString currentShopId,
                                         std::chrono::milliseconds answerWait, QWidget* parent)
    : QWidget(parent),
      _services(services),
      _currentCashboxId(std::move(currentCashboxId)),
      _currentShopId(std::move(currentShopId)),
      _answerWait(answerWait) {
    setObjectName(QStringLiteral("ChangeCashBoxDialog"));
    setFixedWidth(784);
    CustomButton::Params close;
    close.text = QStringLiteral("✕");
    close.width = headingHeight;
    close.height = headingHeight;
    close.color = AppColors::color(AppColors::panelGrey);
    close.textColor = AppColors::color(AppColors::textGrey);
    close.onPressed = [this] { closeSaleDialog(this, 0); };
    CustomButton::Params apply;
    apply.text = l10n(msgKey("APPLY"));
    apply.height = headingHeight;
    apply.color = AppColors::color(AppColors::primary);
    apply.textColor = AppColors::color(AppColors::white);
    apply.onPressed = [this] { this->apply(); };
    _apply = new CustomButton(apply);
    _apply->setObjectName(QStringLiteral("changeCashboxApply"));
    auto* title = styledText(l10n(msgKey("NEW_SALE_CHANGE_CASHBOX_TITLE")), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    _shopPicker = new QComboBox;
    _shopPicker->setObjectName(QStringLiteral("shopPicker"));
    _shopPicker->setMinimumHeight(pickerHeight);
    _cashboxPicker = new QComboBox;
    _cashboxPicker->setObjectName(QStringLiteral("cashboxPicker"));
    _cashboxPicker->setMinimumHeight(pickerHeight);
    // Filling or clearing the picker emits this signal too, with index -1 after a clear. Without
    // the _rendering check, render() would call selectShop, which renders again and starts another
    // load.
    connect(_shopPicker, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (_rendering || i < 0) return;
        selectShop(_shopPicker->itemData(i).toString());
    });
    connect(_cashboxPicker, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (_rendering || i < 0) return;
        selectCashbox(_cashboxPicker->itemData(i).toString());
    });
    auto* divider = new QWidget;
    divider->setFixedHeight(1);
    setSurface(divider, Surface::subtle);
    layout::Column{
        layout::Row{new CustomButton(close), layout::Cell{title, 1}, _apply}.spacing(Space::l),
        divider,
        layout::Row{layout::Column{styledText(l10n(msgKey("SHOP")), TextStyle::bodySmall, Tone::normal), _shopPicker}
                        .spacing(Space::xs)
                        .widget(),
                    layout::Column{styledText(l10n(msgKey("REPORT_CASHBOX")), TextStyle::bodySmall, Tone::normal),
                                   _cashboxPicker}
                        .spacing(Space::xs)
                        .widget()}
            .spacing(Space::l),
    }
        .margins(Space::xxxl)
        .spacing(Space::xxl)
        .attachTo(this);
    // Drawn once before the load so the cashbox picker shows its hint entry and stays disabled
    // until a list arrives.
    render();
    _tasks.start(load(), QStringLiteral("ChangeCashBoxDialog: load"));
}

ChangeCashBoxDialog::~ChangeCashBoxDialog() { _tasks.end(); }

// Fetches the shops, then hands over to selectShop, which loads the cashboxes. A failed read is
// logged and treated like an empty list: the pickers stay without choices and no cashbox request
// follows.
QCoro::Task<> ChangeCashBoxDialog::load() {
    auto shopsRead = attempt(_services.shops());
    auto shopsOutcome = co_await _tasks.guard(std::move(shopsRead));
    if (shopsOutcome.failure) Log::e(QStringLiteral("ChangeCashBoxDialog: shops failed"), shopsOutcome.failure);
    std::vector<ShopEntity> shops = std::move(shopsOutcome.value).value_or(std::vector<ShopEntity>{});
    _loaded = true;
    if (shops.empty()) {
        render();
        co_return;
    }
    _shops = std::move(shops);
    // The current cashbox is preselected along with the current shop. If that shop is not in the
    // list, the first shop is taken and no cashbox is passed on, because the current one belongs
    // elsewhere.
    const bool hasCurrent =
        std::any_of(_shops.begin(), _shops.end(), [&](const ShopEntity& s) { return s.id == _currentShopId; });
    if (hasCurrent)
        selectShop(_currentShopId, _currentCashboxId);
    else
        selectShop(_shops.front().id.value_or(QString()));
}

void ChangeCashBoxDialog::selectShop(const QString& shopId, std::optional<QString> cashboxId) {
    if (_shops.empty()) return;
    _selectedShopId = shopId;
    // The old shop's cashboxes go before the new ones are requested. Rendering the empty list also
    // drops the shown choice, so a cashbox of the previous shop cannot be applied during the load.
    _cashBoxes.clear();
    render();
    _tasks.start(loadCashboxes(shopId, std::move(cashboxId)), QStringLiteral("ChangeCashBoxDialog: cashboxes"));
}

// The arguments are taken by value because the coroutine outlives the call: the shop id from the
// picker is a temporary that would be gone after the first suspension.
QCoro::Task<> ChangeCashBoxDialog::loadCashboxes(QString shopId, std::optional<QString> cashboxId) {
    QStringList ids;
    for (const auto& s : _shops)
        if (s.id) ids << *s.id;
    auto cashboxesRead = attempt(_services.cashBoxes(ids, shopId));
    auto found = co_await _tasks.guard(std::move(cashboxesRead));
    if (found.failure) Log::e(QStringLiteral("ChangeCashBoxDialog: cashboxes failed"), found.failure);
    if (_selectedShopId != shopId) co_return;  // another shop was chosen meanwhile
    _cashBoxes = std::move(found.value).value_or(std::vector<CashboxEntity>{});
    render();
    // Runs after render(), since the cashbox can be found only once the picker holds the new
    // entries.
    if (cashboxId) selectCashbox(*cashboxId);
}

// Moves the picker to the entry with this id, or to entry 0 if there is none. _rendering is raised
// meanwhile so that the index change does not call back into this method.
void ChangeCashBoxDialog::selectCashbox(const QString& cashboxId) {
    _rendering = true;
    int index = 0;  // the empty entry: no choice
    for (int i = 1; i < _cashboxPicker->count(); ++i)
        if (_cashboxPicker->itemData(i).toString() == cashboxId) index = i;
    _cashboxPicker->setCurrentIndex(index);
    _rendering = false;
}

std::optional<QString> ChangeCashBoxDialog::selectedCashboxId() const {
    // What the picker shows is the choice: a cleared picker chooses nothing.
    const QString id = _cashboxPicker->currentData().toString();
    // Entry 0 carries an empty id. A cashbox that came without an id is stored the same way, so it
    // too counts as no choice.
    if (id.isEmpty()) return std::nullopt;
    return id;
}

// Presses during a running request, or without a chosen shop and cashbox, are ignored silently.
// Choosing the cashbox already in use gives an error message and sends nothing.
void ChangeCashBoxDialog::apply() {
    if (_status == Status::inProgress) return;
    const auto chosen = selectedCashboxId();
    if (!_selectedShopId || !chosen) return;
    if (*chosen == _currentCashboxId) {
        AppFlashBar::show(this, l10n(msgKey("NEW_SALE_ALREADY_IN_CASHBOX")), FlashBarType::error);
        return;
    }
    _tasks.start(request(*chosen), QStringLiteral("ChangeCashBoxDialog: request"));
}

QCoro::Task<> ChangeCashBoxDialog::request(QString cashboxId) {
    _status = Status::inProgress;
    // Kept apart from the picker, which stays usable while the request runs: the id reported on
    // success must be the one that was sent.
    _requestedId = cashboxId;
    render();
    Log::i(QStringLiteral("[cashbox-gate] change-cashbox request: cashboxId=\"%1\" (was \"%2\")")
               .arg(cashboxId, _currentCashboxId));
    auto changeRequest = attempt(_services.changeCashBox(cashboxId, _answerWait, _tasks.token()));
    auto changed = co_await _tasks.guard(std::move(changeRequest));
    if (changed.failure) {
        settle(false, ParseToErrorObject::errorMessage(changed.failure));
        co_return;
    }
    settle(changed.value->isSuccess, changed.value->errorMessage);
}

// Ends a running request. Success closes the dialog; failure stores the reason and takes the
// loading mark off the apply button, so the cashier can choose again and retry.
void ChangeCashBoxDialog::settle(bool success, QString message) {
    if (_status != Status::inProgress) return;
    if (success) {
        _status = Status::success;
        render();
        AppFlashBar::show(this, l10n(msgKey("NEW_SALE_CASHBOX_CHANGED")), FlashBarType::success);
        // Must be set before closing, so the property is already on the dialog when result 1 is
        // delivered.
        setProperty("chosenCashboxId", _requestedId);
        closeSaleDialog(this, 1);
        return;
    }
    _status = Status::failure;
    _error = refusalText(message);
    render();
    AppFlashBar::show(this, _error, FlashBarType::error);
}

// Rebuilds both pickers and the apply button from the members. The shown cashbox id is read before
// the clear and looked up again afterwards, so a redraw such as the one at the start of a request
// keeps the choice.
void ChangeCashBoxDialog::render() {
    _rendering = true;
    const QString shownCashbox = _cashboxPicker->currentData().toString();
    _shopPicker->clear();
    for (const auto& s : _shops) _shopPicker->addItem(s.name.value_or(QString()), s.id.value_or(QString()));
    for (int i = 0; i < _shopPicker->count(); ++i)
        if (_selectedShopId && _shopPicker->itemData(i).toString() == *_selectedShopId) _shopPicker->setCurrentIndex(i);
    _cashboxPicker->clear();
    _cashboxPicker->addItem(l10n(msgKey("NEW_SALE_SELECT_CASHBOX_HINT")), QString());
    for (const auto& c : _cashBoxes) _cashboxPicker->addItem(c.name.value_or(QString()), c.id.value_or(QString()));
    for (int i = 1; i < _cashboxPicker->count(); ++i)
        if (_cashboxPicker->itemData(i).toString() == shownCashbox) _cashboxPicker->setCurrentIndex(i);
    _cashboxPicker->setEnabled(!_cashBoxes.empty());
    auto p = _apply->params();
    p.isLoading = _status == Status::inProgress;
    _apply->setParams(p);
    _rendering = false;
}

// ---- Exit the cash shift ----------------------------------------------------------------------

ExitCashboxDialog::ExitCashboxDialog(SaleBloc& bloc, SaleShiftGateBloc& gate, SaleScreenServices& services, std::function<void()> goToErrors,
                                     std::chrono::milliseconds tickEvery, QWidget* parent)
    : QWidget(parent), _bloc(bloc), _gate(gate), _services(services), _goToErrors(std::move(goToErrors)) {
    setObjectName(QStringLiteral("ExitCashboxDialog"));
    setFixedWidth(640);
    _stack = new QStackedWidget;
    // Lays out a title, a body and a centred row of buttons. into(row) hands out the row's layout,
    // so the buttons can be added between the leading stretch and the closing one.
    auto page = [](const char* titleKey, QWidget* body, std::vector<QWidget*> buttons) {
        auto* title = styledText(l10n(titleKey), TextStyle::sectionTitle, Tone::strong);
        title->setAlignment(Qt::AlignCenter);
        title->setWordWrap(true);
        QBoxLayout* row = nullptr;
        auto* w = layout::Column{title, body, layout::Row{layout::stretch}.spacing(Space::l).into(row)}
                      .margins(Space::xxxl)
                      .spacing(Space::xxl)
                      .widget();
        for (auto* b : buttons) row->addWidget(b);
        row->addStretch(1);
        return w;
    };
    auto text = [](const char* key) {
        auto* l = styledText(l10n(key), TextStyle::body, Tone::normal);
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
        return l;
    };
    auto closeAll = [this] { closeSaleDialog(this, 0); };
    _confirm = button(l10n(msgKey("EXIT_CASHBOX_CONFIRM")), true, [this] { confirm(); });
    _confirm->setObjectName(QStringLiteral("exitConfirm"));
    // The pages must be added in the order of the View values, because showView casts a View
    // straight to a stack index.
    _stack->addWidget(page(msgKey("EXIT_CASHBOX_TITLE"), text(msgKey("EXIT_CASHBOX_DESCRIPTION")),
                           {button(l10n(msgKey("EXIT_CASHBOX_CANCEL")), false, closeAll), _confirm}));
    _stack->addWidget(page(msgKey("NEW_SALE_NO_INTERNET_TITLE"), text(msgKey("NEW_SALE_NO_INTERNET_EXIT_CASHBOX_DESCRIPTION")),
                           {button(l10n(msgKey("SYNC_DIALOG_CANCEL")), false, closeAll)}));
    auto* progress = new QWidget;
    _bar = new QProgressBar;
    _bar->setFixedWidth(progressWidth);
    _bar->setRange(0, 100);
    _bar->setTextVisible(false);
    _percent = styledText(QStringLiteral("0 %"), TextStyle::body, Tone::primary);
    _percent->setObjectName(QStringLiteral("exitProgress"));
    layout::Column{text(msgKey("SYNC_TRANSACTIONS_DESCRIPTION")),
                   layout::Row{layout::stretch, _bar, _percent, layout::stretch}.spacing(Space::s)}
        .spacing(Space::l)
        .attachTo(progress);
    _stack->addWidget(page(msgKey("SYNC_TRANSACTIONS_TITLE"), progress,
                           {button(l10n(msgKey("SYNC_DIALOG_CANCEL")), false, closeAll)}));
    _errorsText = text(msgKey("SYNC_ERRORS_RESOLVE_HINT"));
    _errorsText->setObjectName(QStringLiteral("exitErrors"));
    auto* toErrors = button(l10n(msgKey("GO_TO_ERRORS")), true, [this] {
        // The callback is copied to a local first, so calling it after the close does not depend
        // on the dialog's members.
        auto go = _goToErrors;
        closeSaleDialog(this, 0);
        if (go) go();
    });
    toErrors->setObjectName(QStringLiteral("exitGoToErrors"));
    _stack->addWidget(page(msgKey("SYNC_ERRORS_DIALOG_TITLE"), _errorsText,
                           {button(l10n(msgKey("SYNC_DIALOG_CANCEL")), false, closeAll), toErrors}));
    layout::Column{_stack}.attachTo(this);

    _timer = new QTimer(this);
    _timer->setInterval(static_cast<int>(tickEvery.count()));
    connect(_timer, &QTimer::timeout, this, [this] { _tasks.start(tick(), QStringLiteral("ExitCashboxDialog: tick")); });
    _offline = !_services.isOnline();
    _connection = _services.connectivityChanges().listen([this](bool online) {
        _offline = !online;
        // _waiting survives a lost connection, so a cashier who was watching the progress returns
        // to it when the network is back, and otherwise to the question.
        showView(_offline ? View::noInternet : (_waiting ? View::process : View::confirm));
    });
    showView(_offline ? View::noInternet : View::confirm);
}

ExitCashboxDialog::~ExitCashboxDialog() {
    // The tasks and both subscriptions hold callbacks that use this dialog, so they are ended
    // before its members go.
    _tasks.end();
    _connection.cancel();
    _exitWatch.cancel();
}

void ExitCashboxDialog::showView(View v) {
    _stack->setCurrentIndex(static_cast<int>(v));
    // Progress restarts from zero only when the timer was idle; asking for the process page while
    // it runs leaves the numbers alone. The errors page does not touch the timer, while the other
    // two pages stop it.
    if (v == View::process && !_timer->isActive()) {
        _progress = 0;
        _bar->setValue(0);
        _percent->setText(QStringLiteral("0 %"));
        _timer->start();
    } else if (v == View::noInternet || v == View::confirm) {
        _timer->stop();
    }
}

ExitCashboxDialog::View ExitCashboxDialog::view() const { return static_cast<View>(_stack->currentIndex()); }

int ExitCashboxDialog::progressPercent() const { return static_cast<int>(_progress * 100); }

void ExitCashboxDialog::confirm() {
    if (_exiting || _offline) return;
    _tasks.start(runConfirm(), QStringLiteral("ExitCashboxDialog: confirm"));
}

// Reads the counts afresh on each confirmation. With nothing unsent it exits at once; otherwise it
// starts waiting and the timer takes over.
QCoro::Task<> ExitCashboxDialog::runConfirm() {
    auto syncCounts = _bloc.getOrderSyncCounts();
    const OrderSyncCounts counts = co_await _tasks.guard(std::move(syncCounts));
    // The connection may have dropped while the counts were being read; the no-internet page then
    // stays.
    if (_offline) co_return;
    // Orders still on their way count as unsent: the shift may close only once all are delivered.
    if (counts.beingSent > 0 || counts.needsAttention > 0 || counts.onItsWay > 0) {
        _waiting = true;
        // Comes before applyCounts, because starting the process page resets the bar to zero.
        // applyCounts then fills in the real share, or switches to the errors page.
        if (!_offline) showView(View::process);
        applyCounts(counts);
        co_return;
    }
    exitShift();
}

QCoro::Task<> ExitCashboxDialog::tick() {
    auto syncCounts = _bloc.getOrderSyncCounts();
    const OrderSyncCounts counts = co_await _tasks.guard(std::move(syncCounts));
    // A count that arrives after the connection is lost, or after the exit has begun and cleared
    // _waiting, is dropped, so it cannot switch the page.
    if (_offline || !_waiting) co_return;
    applyCounts(counts);
}

// Turns the counts into a percentage and picks the next step. With 6 synced, 1 being sent and 1 on
// its way, total is 8, the progress 0.75 and the label "75 %". No orders at all counts as
// complete. The fraction is cut, not rounded, so 199 of 200 shows 99.
void ExitCashboxDialog::applyCounts(const OrderSyncCounts& counts) {
    const int pending = counts.beingSent + counts.onItsWay;
    const int total = counts.synced + counts.needsAttention + pending;
    _progress = total == 0 ? 1.0 : static_cast<double>(counts.synced) / total;
    _bar->setValue(_progress >= 0 && _progress <= 1 ? static_cast<int>(_progress * 100) : 0);
    _percent->setText(QStringLiteral("%1 %").arg(static_cast<int>(_progress * 100)));
    if (pending == 0 && counts.needsAttention == 0) {
        _timer->stop();
        exitShift();
        return;
    }
    // Nothing is moving any more but some orders need attention. The timer keeps running here, so
    // once they are resolved a later tick goes back to progress or exits the shift.
    if (pending == 0 && counts.needsAttention > 0) {
        _errorsText->setText(l10n(msgKey("SYNC_ERRORS_RESOLVE_PREFIX")) + QLatin1Char(' ') +
                             l10nPlural("SYNC_ERRORS_COUNT", counts.needsAttention) +
                             QStringLiteral("\n\n") + l10n(msgKey("SYNC_ERRORS_RESOLVE_HINT")));
        _stack->setCurrentIndex(static_cast<int>(View::errors));
    } else {
        _stack->setCurrentIndex(static_cast<int>(View::process));
    }
}

void ExitCashboxDialog::exitShift() {
    // Both runConfirm and a tick can get here, and several may be under way at once; the flag lets
    // a single exit request through.
    if (_exiting) return;
    _exiting = true;
    _waiting = false;
    _timer->stop();
    auto p = _confirm->params();
    p.isLoading = true;
    _confirm->setParams(p);
    // The loading mark sits on the confirm button, so its page is brought back for the wait.
    _stack->setCurrentIndex(static_cast<int>(View::confirm));
    // The outcome comes with the gate's state: success closes, failure says why.
    _exitWatch = _gate.stream().listen([this](const SaleShiftGateState& s) {
        if (s.exitCashboxShift == RequestStatus::success) finishExit(true, {});
        if (s.exitCashboxShift == RequestStatus::failure) finishExit(false, s.errorMessage);
    });
    const auto& state = _gate.state();
    std::optional<QString> historyId;
    if (state.cashBoxStatus) historyId = state.cashBoxStatus->history.id;
    _gate.add(ExitCashboxShift{state.user.currentCashboxId, historyId});
}

void ExitCashboxDialog::finishExit(bool success, const QString& message) {
    // The first outcome clears _exiting, and further states with the same status are then ignored.
    // After a failure the confirm page remains with its button usable, and a new press checks the
    // counts again.
    if (!_exiting) return;
    _exiting = false;
    _exitWatch.cancel();
    auto p = _confirm->params();
    p.isLoading = false;
    _confirm->setParams(p);
    if (success) {
        AppFlashBar::show(this, l10n(msgKey("EXIT_CASHBOX_SUCCESS")), FlashBarType::success);
        closeSaleDialog(this, 1);
        return;
    }
    AppFlashBar::show(this, message.isEmpty() ? l10n(msgKey("EXIT_CASHBOX_FAILED")) : message, FlashBarType::error);
}

}  // namespace marvo
