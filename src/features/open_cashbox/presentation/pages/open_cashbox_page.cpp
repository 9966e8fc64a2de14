/*
 * Shows the screen on which a cashier picks a cashbox and either opens its shift or joins this
 * device to one already open. The left pane shows the shift state and balances, the right pane
 * holds the fields and the button. Picks and presses become events for the controller; its state
 * comes back through render, and its one-time outcomes through onEffect. The page itself keeps the
 * chosen cashbox, the device name, the texts last put into the fields and whether a press is
 * waiting for a read. Such a press is replayed through confirm once no request is running.
 */
#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_option.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo::open_cashbox {
namespace {

// The width of both columns of the card.
constexpr int paneWidth = 320;
// The no-connection notice stands as tall as the balances and the fields beside it.
constexpr int offlineHeight = 455;
constexpr int buttonHeight = 64;
constexpr int dotSize = 16;

// Fifteen significant digits keep large sums in plain digits: 1500000 gives "1500000", where the
// default precision of six would give "1.5e+06". A missing number gives an empty text, not "0".
QString plainNumber(const std::optional<Num>& n) {
    if (!n) return {};
    return ParseExtensions::withFieldDecimalSeparator(QString::number(n->toDouble(), 'g', 15));
}

// Keeps a missing number missing, so that the caller decides what stands in for it.
std::optional<double> toDouble(const std::optional<Num>& n) {
    return n ? std::optional(n->toDouble()) : std::nullopt;
}

// Builds one balance card and hands its amount label back through `line`. The label has to exist
// before the column is put together, because the column takes the pointer as it is at that moment.
// It starts empty and gets its text from renderLeft.
QWidget* card(const QString& title, QLabel*& line, bool dashed, const QPixmap& icon) {
    auto* box = new QWidget;
    setSurface(box, Surface::panel);
    auto* picture = new PlainLabel;
    picture->setObjectName(QStringLiteral("balance_icon"));
    picture->setPixmap(icon);
    line = styledText({}, TextStyle::sectionTitle, Tone::strong);
    line->setObjectName(QStringLiteral("balance_line"));
    layout::Column{
        layout::Row{styledText(title, TextStyle::bodySmall, Tone::normal), layout::stretch, picture},
        dashed ? new DottedLine : nullptr,
        line,
    }.margins(Space::l).spacing(Space::s).attachTo(box);
    return box;
}

// Built once together with the balances; renderLeft only switches between the two. The stretches
// above and below the texts keep them in the middle of the tall box.
QWidget* offlineNotice() {
    auto* title = styledText(l10n("OPEN_CASHBOX_NO_INTERNET_TITLE"), TextStyle::sectionTitle, Tone::strong);
    auto* text = styledText(l10n("OPEN_CASHBOX_NO_INTERNET_DESCRIPTION"), TextStyle::bodySmall, Tone::normal);
    for (QLabel* label : {title, text}) {
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
    }
    auto* inner = layout::Column{layout::stretch, title, text, layout::stretch}.margins(Space::l).widget();
    auto* offline = new DashedBorder(inner);
    offline->setObjectName(QStringLiteral("no_internet"));
    offline->setMinimumHeight(offlineHeight);
    return offline;
}

}  // namespace

// The controller and the parameters are moved into the page, so the body reads `_params`, not
// `params`. `connectivity` may be null: the page then gets no call when the connection changes and
// reads the setting at the next render or press.
OpenCashboxPage::OpenCashboxPage(std::shared_ptr<OpenCashboxBloc> bloc, LocalStorage& storage, KeyValueStore& settings,
                                 ConnectivityService* connectivity, OpenCashboxPageParams params, QWidget* parent)
    : Page(std::move(bloc), parent), _storage(storage), _settings(settings), _params(std::move(params)) {
    Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen shown: userShopId=%1 userCashboxId=\"%2\" defaultCashboxId=\"%3\"")
               .arg(_params.userShopId.value_or(QStringLiteral("null")), _params.userCashboxId.value_or(QString()),
                    _params.defaultCashboxId.value_or(QString())));
    // Has to be set before buildRight runs, since the device field takes it as its initial value.
    _deviceName = _storage.computerName();

    auto* divider = new QWidget;
    divider->setObjectName(QStringLiteral("open_cashbox_divider"));
    divider->setFixedWidth(1);
    setFillColour(divider, AppColors::divider);
    auto* cardWidget = layout::Row{
        layout::Cell{buildLeft(), 0, Qt::AlignTop},
        divider,
        layout::Cell{buildRight(), 0, Qt::AlignTop},
    }.margins(Space::xxxl).spacing(Space::xxxl).widget();
    setSurface(cardWidget, Surface::card);
    layout::Column{layout::Cell{cardWidget, 0, Qt::AlignCenter}}.styleMargins().attachTo(this);

    if (connectivity) {
        // The callback may be called when the page is already gone; the guarded pointer turns null
        // then and the call does nothing.
        QPointer<OpenCashboxPage> self(this);
        connectivity->subscribe(this, [self](bool) {
            if (self) self->onConnectivityChanged();
        });
    }
    controller().add(GetCashBoxesEvent{_params.userShopId});
    // An empty default id counts as no default: nothing is selected and no status is asked for.
    if (_params.defaultCashboxId && !_params.defaultCashboxId->isEmpty()) {
        // The choice is set before its status is requested, because knownStatus accepts a status
        // only while something is selected.
        _selected = _params.defaultCashboxId;
        controller().add(GetCashBoxStatusEvent{_selected});
    }
    start();
}

// The page closes the controller it was given, so that controller must not serve anything that
// outlives the page.
OpenCashboxPage::~OpenCashboxPage() { controller().close(); }

// Creates the dots, the status text and the two balance lines that renderLeft fills, so it has to
// run before the first render.
QWidget* OpenCashboxPage::buildLeft() {
    _closedDot = new Circle(AppColors::color(AppColors::error), dotSize);
    _openDot = new Circle(AppColors::color(AppColors::success), dotSize);
    _statusText = styledText({}, TextStyle::pageTitle, Tone::strong);
    _statusText->setObjectName(QStringLiteral("open_cashbox_status"));
    _statusText->setWordWrap(true);  // "shift state unknown" is wider than the pane in Russian

    const QColor iconTint = AppColors::color(AppColors::disabledGrey);
    auto* balances = layout::Column{
        styledText(l10n("OPEN_CASHBOX_BALANCE_TITLE"), TextStyle::sectionTitle, Tone::strong),
        card(l10n("PAYMENT_CASH"), _cashLine, true, AppIcons::get(QStringLiteral("cash"), iconTint)),
        card(l10n("OPEN_CASHBOX_CASHLESS"), _cashlessLine, false,
             AppIcons::asset(QStringLiteral("card.svg"), {20, 20}, iconTint)),
        layout::stretch,
    }.spacing(Space::l).widget();
    // The two page names are the keys renderLeft passes to showPage; change them in both places
    // together.
    _balances = layout::stack({{QStringLiteral("balances"), balances}, {QStringLiteral("offline"), offlineNotice()}});

    auto* pane = layout::Column{
        layout::Row{_closedDot, _openDot, layout::Cell{_statusText, 1}}.spacing(Space::m),
        _balances,
        layout::stretch,
    }.spacing(Space::xxl).widget();
    pane->setFixedWidth(paneWidth);
    return pane;
}

QWidget* OpenCashboxPage::buildFields() {
    CustomTextField::Params device;
    device.hintText = l10n("MAKE_PAYMENT_ENTER_COMMENT_HINT");
    device.initialValue = _deviceName;
    // Each edit goes to `_deviceName`, which confirm sends, and to the host if it gave a callback.
    // confirm never reads this field itself.
    device.onChanged = [this](const QString& text) {
        _deviceName = text;
        if (_params.onDeviceNameChanged) _params.onDeviceNameChanged(text);
    };
    _deviceField = new CustomTextField(std::move(device));
    _deviceField->setObjectName(QStringLiteral("open_cashbox_device"));

    SearchOption::Params picker;
    picker.hint = l10n("OPEN_CASHBOX_SELECT_CASHBOX");
    picker.onSelect = [this](const Option& option) { choose(option.key); };
    picker.onClear = [this] { clearChoice(); };
    _picker = new SearchOption(std::move(picker));
    _picker->setObjectName(QStringLiteral("open_cashbox_select"));

    CustomTextField::Params amount;
    amount.hintText = l10n("MAKE_PAYMENT_ENTER_AMOUNT_HINT");
    amount.suffixText = _storage.retailCurrency();
    amount.inputFormatters = {std::make_shared<SumTextInputFormatter>(true)};
    amount.autofocus = true;  // the opening cash is what the cashier types first
    // Enter in the amount or the comment takes the same path as the button, with all of its
    // checks.
    amount.onSubmitted = [this](const QString&) { confirm(); };
    _amountField = new CustomTextField(std::move(amount));
    _amountField->setObjectName(QStringLiteral("open_cashbox_amount"));

    CustomTextField::Params comment;
    comment.hintText = l10n("MAKE_PAYMENT_ENTER_COMMENT_HINT");
    comment.onSubmitted = [this](const QString&) { confirm(); };
    _commentField = new CustomTextField(std::move(comment));
    _commentField->setObjectName(QStringLiteral("open_cashbox_comment"));

    const auto label = [](const char* key) { return styledText(l10n(key), TextStyle::bodySmall, Tone::normal); };
    return layout::Column{
        layout::Gap{Space::s}, label("OPEN_CASHBOX_DEVICE_NAME"), _deviceField,
        layout::Gap{Space::s}, label("REPORT_CASHBOX"), _picker,
        layout::Gap{Space::s}, label("OPEN_CASHBOX_OPENING_AMOUNT"), _amountField,
        layout::Gap{Space::s}, label("DEBT_COMMENT"), _commentField,
    }.spacing(Space::s).widget();
}

QWidget* OpenCashboxPage::buildRight() {
    // The button's label is kept as a member because renderRight changes its text with the state.
    _buttonText = styledText({}, TextStyle::body, Tone::onPrimary);
    _buttonText->setAlignment(Qt::AlignCenter);
    WidgetButton::Params button;
    button.onTap = [this] { confirm(); };
    button.color = AppColors::color(AppColors::primary);
    button.width = paneWidth;
    button.height = buttonHeight;
    auto* buttonWidget = new WidgetButton(_buttonText, std::move(button));
    buttonWidget->setObjectName(QStringLiteral("open_cashbox_button"));
    auto* pane = layout::Column{buildFields(), layout::Gap{Space::xxl}, buttonWidget, layout::stretch}.spacing(Space::s).widget();
    pane->setFixedWidth(paneWidth);
    return pane;
}

// Anything but a stored false counts as online. The setting is read at each call, so the answer is
// not kept between a render and a later press.
bool OpenCashboxPage::online() const { return _settings.getBool(QStringLiteral("internetConnection")) != false; }

// True while any of the four requests runs. A fresh state already counts as busy, because its list
// status starts at inProgress.
bool OpenCashboxPage::busy(const OpenCashboxState& s) const {
    const auto running = [](Progress p) { return p == Progress::inProgress; };
    return running(s.getCashBoxesStatus) || running(s.getCashboxStatus) || running(s.openCashBoxStatus) ||
           running(s.joinCashboxShiftStatus);
}

// The pointer leads into `s`: use it only while that state lives, and don't keep it across events.
const CashBoxStatusEntity* OpenCashboxPage::knownStatus(const OpenCashboxState& s) const {
    // A status that failed to load, or that still belongs to the previous choice, is not shown as
    // this cashbox's.
    if (!_selected || !s.cashBoxStatus || s.getCashboxStatus != Progress::success) return nullptr;
    return &*s.cashBoxStatus;
}

// Only the left pane depends on the connection, so the fields and what was typed in them are left
// alone. The subscription's own flag is ignored in favour of the setting online() reads.
void OpenCashboxPage::onConnectivityChanged() { renderLeft(controller().state()); }

void OpenCashboxPage::render(const OpenCashboxState& state) {
    renderLeft(state);
    renderRight(state);
}

void OpenCashboxPage::renderLeft(const OpenCashboxState& state) {
    const CashBoxStatusEntity* status = knownStatus(state);
    QString text;
    Tone tone = Tone::strong;
    // Stays null when the shift state is not known, which hides both dots below.
    QWidget* dot = nullptr;
    if (!_selected) {
        text = l10n("OPEN_CASHBOX_SELECT_CASHBOX");
        tone = Tone::hint;
    } else if (!status) {
        text = l10n("OPEN_CASHBOX_STATUS_UNKNOWN");
        tone = Tone::hint;
    } else if (status->history.actionType == ActionType::close) {
        text = l10n("OPEN_CASHBOX_STATUS_CLOSED");
        dot = _closedDot;
    } else {
        text = l10n("OPEN_CASHBOX_STATUS_OPEN");
        dot = _openDot;
    }
    _statusText->setText(text);
    setTone(_statusText, tone);
    _closedDot->setVisible(dot == _closedDot);
    _openDot->setVisible(dot == _openDot);

    _balances->showPage(online() ? QStringLiteral("balances") : QStringLiteral("offline"));
    const std::vector<BalanceEntity> balances =
        state.cashBoxStatus && state.cashBoxStatus->balances ? *state.cashBoxStatus->balances : std::vector<BalanceEntity>{};
    // Has to outlive the two references below, which point to it when there are no balances.
    const BalanceEntity none;
    const BalanceEntity& first = balances.empty() ? none : balances.front();
    const BalanceEntity& last = balances.empty() ? none : balances.back();
    // The first currency falls back to the stored retail currency and then to UZS; the second
    // falls back straight to USD. With no balances and nothing stored, the line reads zero UZS and
    // zero USD.
    const QString firstCurrency = first.currencyName.value_or(
        _settings.get(QStringLiteral("retailCurrency")).value_or(QStringLiteral("UZS")));
    const QString lastCurrency = last.currencyName.value_or(QStringLiteral("USD"));
    // A missing amount reads 0: an empty one would leave " UZS /  USD" on the card.
    const auto line = [&](auto member) {
        return FormatNumber::formatNumber(toDouble(first.*member).value_or(0)) + u' ' + firstCurrency + QStringLiteral(" / ") +
               FormatNumber::formatNumber(toDouble(last.*member).value_or(0)) + u' ' + lastCurrency;
    };
    _cashLine->setText(line(&BalanceEntity::cashAmount));
    _cashlessLine->setText(line(&BalanceEntity::cashlessAmount));
}

void OpenCashboxPage::renderRight(const OpenCashboxState& state) {
    // The parameters are built anew on each render, so the hint and both callbacks are set again
    // along with the options.
    SearchOption::Params picker;
    picker.hint = l10n("OPEN_CASHBOX_SELECT_CASHBOX");
    for (const auto& box : state.cashBoxes) {
        Option option{box.id.value_or(QString()), box.name.value_or(QString()), std::nullopt};
        // Copies the option before it is moved into the list below. If no box has the selected id,
        // `initial` stays unset.
        if (_selected && option.key == *_selected) picker.initial = option;
        picker.options.push_back(std::move(option));
    }
    picker.onSelect = [this](const Option& option) { choose(option.key); };
    picker.onClear = [this] { clearChoice(); };
    _picker->update(std::move(picker));

    const CashBoxStatusEntity* status = knownStatus(state);
    // False for an unknown status too: the fields then stay editable and the button offers
    // opening.
    const bool open = status && status->history.actionType == ActionType::open;
    QString amountText;
    if (open && status->history.amount && !status->history.amount->empty())
        amountText = plainNumber(status->history.amount->front().cashAmount);
    const QString commentText = status ? status->history.comment.value_or(QString()) : QString();
    // The field is rewritten only when the text from the status changes, not on each render. With
    // a closed shift that text is empty: a cashier types 500, another render finds empty equal to
    // empty, and the 500 stays. If a shift opened with 1000 is then chosen, the field becomes 1000
    // and turns read-only; going back to a closed one empties it again.
    if (amountText != _amountInitial) {
        _amountInitial = amountText;
        _amountField->setText(amountText);
    }
    if (commentText != _commentInitial) {
        _commentInitial = commentText;
        _commentField->setText(commentText);
    }
    // An open shift is joined, not opened, so its amount and comment are shown but cannot be
    // edited.
    _amountField->lineEdit()->setReadOnly(open);
    _commentField->lineEdit()->setReadOnly(open);
    _buttonText->setText(busy(state) ? QStringLiteral("…")
                                     : l10n(open ? "OPEN_CASHBOX_CONNECT" : "OPEN_CASHBOX_OPEN") + QStringLiteral("  →"));
}

void OpenCashboxPage::choose(const QString& cashboxId) {
    _confirmWhenReady = false;  // a press was for the previous choice
    _selected = cashboxId;
    controller().add(GetCashBoxStatusEvent{_selected});
}

void OpenCashboxPage::clearChoice() {
    _confirmWhenReady = false;
    // The selection goes first, so knownStatus returns null at once, whatever status the state
    // still holds.
    _selected.reset();
    controller().add(GetCashBoxStatusEvent{std::nullopt});
}

// The order of checks matters: connection, a write under way, reads still loading, an open shift
// to join, and only then the fields for an opening. So a figure that would be refused never stops
// a join.
void OpenCashboxPage::confirm() {
    if (!online()) {
        AppFlashBar::show(this, l10n("NO_INTERNET_CONNECTION"), FlashBarType::error);
        return;
    }
    const auto& state = controller().state();
    // An opening or joining already on its way is not sent twice; a press while the lists or the
    // status still load waits for them.
    if (state.openCashBoxStatus == Progress::inProgress || state.joinCashboxShiftStatus == Progress::inProgress) return;
    // With both writes ruled out above, only the list or the status can be loading here. The press
    // is remembered, and onEffect repeats it after the reads end.
    if (busy(state)) {
        _confirmWhenReady = true;
        return;
    }
    const CashBoxStatusEntity* status = knownStatus(state);
    if (status && status->history.actionType == ActionType::open) {
        // An open shift is joined, whichever cashbox it belongs to: it is never opened again.
        controller().add(JoinCashboxShift{_deviceName, *_selected});
        return;
    }
    // A failed status read does not stop the press here: the opening is still sent to the
    // controller, with an empty currency.
    if (!_selected || _selected->isEmpty()) return;
    // A text that is no figure a till holds (a letter, a slip of the keyboard, an infinity) is never
    // sent as the opening cash, nor as some other figure.
    const FieldNumber amount = ParseExtensions::readFieldNumber(_amountField->text(), -ParseExtensions::maxFieldNumber);
    if (amount.refused()) {
        AppFlashBar::show(this, l10n(amount.refusalKey()), FlashBarType::error);
        return;
    }
    DoOpenCashBoxEvent e;
    e.cashBoxId = _selected;
    // What the fields show is what is sent (a blank amount is 0).
    e.comment = _commentField->text();
    e.amount = amount.value;
    const auto& balances = state.cashBoxStatus ? state.cashBoxStatus->balances : std::nullopt;
    // The currency is that of the first balance, and only if the status is known to belong to the
    // chosen cashbox. Otherwise it goes out empty.
    e.currencyId = status && balances && !balances->empty() ? balances->front().currencyId.value_or(QString()) : QString();
    e.deviceName = _deviceName;
    e.shopId = _params.userShopId;
    controller().add(std::move(e));
}

void OpenCashboxPage::onEffect(const OpenCashboxEffect& effect) {
    // An outcome is shown once, then its status goes back to initial.
    if (std::holds_alternative<ShiftOpened>(effect)) {
        // Shown: the controller goes on with the join of this device to the shift it opened.
        controller().add(ChangeStatusEvent{Progress::initial, std::nullopt});
        AppFlashBar::show(this, l10n("OPEN_CASHBOX_OPENED_SUCCESS"), FlashBarType::success);
    } else if (const auto* failed = std::get_if<OpeningFailed>(&effect)) {
        // A message key sent by the controller wins. Without one, the text depends on whether the
        // connection is there now, not when the opening was sent.
        const QString text = failed->messageKey ? l10n(*failed->messageKey)
                                                : l10n(online() ? "OPEN_CASHBOX_OPEN_FAILED" : "NO_INTERNET_CONNECTION");
        AppFlashBar::show(this, text, FlashBarType::error);
        controller().add(ChangeStatusEvent{Progress::initial, std::nullopt});
    } else if (std::holds_alternative<OpeningInDoubt>(effect)) {
        // The opening is still being settled, so its status is not put back here; a later outcome
        // does that.
        AppFlashBar::show(this, l10n("OPEN_CASHBOX_OPEN_CHECKING"), FlashBarType::info);
    } else if (const auto* joined = std::get_if<ShiftJoined>(&effect)) {
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: joined cashboxId=\"%1\" historyId=%2")
                   .arg(_selected.value_or(QString()), joined->shiftId.value_or(QStringLiteral("null"))));
        controller().add(ChangeStatusEvent{std::nullopt, Progress::initial});
        // The page is used again right after this call, so the host must not delete it directly
        // inside the callback.
        if (_params.onShiftJoined) _params.onShiftJoined(this, joined->shiftId, _selected);
        AppFlashBar::show(this, l10n("OPEN_CASHBOX_DEVICE_JOINED_SUCCESS"), FlashBarType::success);
    } else if (const auto* joinFailed = std::get_if<JoiningFailed>(&effect)) {
        controller().add(ChangeStatusEvent{std::nullopt, Progress::initial});
        AppFlashBar::show(this, l10n(joinFailed->messageKey.value_or(QStringLiteral("CASHBOX_JOIN_FAILED"))),
                          FlashBarType::error);
    } else if (std::holds_alternative<ReadFinished>(effect) && _confirmWhenReady && !busy(controller().state())) {
        // Cleared before confirm, which may set it again; clearing it afterwards would lose that
        // new wait.
        _confirmWhenReady = false;
        confirm();
    }
}

}  // namespace marvo::open_cashbox
