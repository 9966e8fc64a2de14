#include "features/open_cashbox/presentation/pages/open_cashbox_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "core/local_source/local_storage.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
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

constexpr int paneWidth = 320;

QString plainNumber(const std::optional<Num>& n) {
    if (!n) return {};
    return QString::number(n->toDouble(), 'g', 15);
}

std::optional<double> toDouble(const std::optional<Num>& n) {
    return n ? std::optional(n->toDouble()) : std::nullopt;
}

QWidget* card(const QString& title, QLabel*& line, bool dashed, const QPixmap& icon) {
    auto* box = new QWidget;
    box->setFixedWidth(paneWidth);
    setSurface(box, Surface::panel);
    auto* l = new QVBoxLayout(box);
    l->setContentsMargins(16, 16, 16, 16);
    auto* head = new QHBoxLayout;
    head->addWidget(styledText(title, TextStyle::bodySmall, Tone::normal));
    head->addStretch();
    auto* picture = new QLabel;
    picture->setObjectName(QStringLiteral("balance_icon"));
    picture->setPixmap(icon);
    head->addWidget(picture);
    l->addLayout(head);
    if (dashed) l->addWidget(new DottedLine);
    line = styledText({}, TextStyle::sectionTitle, Tone::strong);
    line->setObjectName(QStringLiteral("balance_line"));
    l->addWidget(line);
    return box;
}

}  // namespace

OpenCashboxPage::OpenCashboxPage(std::shared_ptr<OpenCashboxBloc> bloc, LocalStorage& storage, KeyValueStore& settings,
                                 ConnectivityService* connectivity, OpenCashboxPageParams params, QWidget* parent)
    : Page(std::move(bloc), parent), _storage(storage), _settings(settings), _params(std::move(params)) {
    Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen shown: userShopId=%1 userCashboxId=\"%2\" defaultCashboxId=\"%3\"")
               .arg(_params.userShopId.value_or(QStringLiteral("null")), _params.userCashboxId.value_or(QString()),
                    _params.defaultCashboxId.value_or(QString())));
    _deviceName = _storage.computerName();

    auto* cardWidget = new QWidget(this);
    setSurface(cardWidget, Surface::card);
    auto* row = new QHBoxLayout(cardWidget);
    row->setContentsMargins(40, 40, 40, 40);
    row->setSpacing(40);
    auto* left = new QWidget;
    auto* right = new QWidget;
    buildLeft(left);
    buildRight(right);
    auto* divider = new QWidget;
    divider->setFixedSize(1, 710);
    divider->setAutoFillBackground(true);
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, AppColors::color(AppColors::divider));
    divider->setPalette(p);
    row->addWidget(left, 0, Qt::AlignTop);
    row->addWidget(divider);
    row->addWidget(right, 0, Qt::AlignTop);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(cardWidget, 0, Qt::AlignCenter);

    if (connectivity) {
        QPointer<OpenCashboxPage> self(this);
        connectivity->subscribe(this, [self](bool) {
            if (self) self->onConnectivityChanged();
        });
    }
    controller().add(GetCashBoxesEvent{_params.userShopId});
    if (_params.defaultCashboxId && !_params.defaultCashboxId->isEmpty()) {
        _selected = _params.defaultCashboxId;
        controller().add(GetCashBoxStatusEvent{_selected});
    }
    start();
}

OpenCashboxPage::~OpenCashboxPage() {
    *_alive = false;
    controller().close();
}

void OpenCashboxPage::buildLeft(QWidget* pane) {
    auto* l = new QVBoxLayout(pane);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(24);
    auto* statusRow = new QHBoxLayout;
    _statusDot = new QWidget;
    _statusDot->setFixedSize(16, 16);
    new QHBoxLayout(_statusDot);
    _statusDot->layout()->setContentsMargins(0, 0, 0, 0);
    _statusText = styledText({}, TextStyle::pageTitle, Tone::strong);
    _statusText->setObjectName(QStringLiteral("open_cashbox_status"));
    statusRow->addWidget(_statusDot);
    statusRow->addWidget(_statusText, 1);
    l->addLayout(statusRow);

    _balances = new QStackedWidget;
    auto* online = new QWidget;
    auto* ol = new QVBoxLayout(online);
    ol->setContentsMargins(0, 0, 0, 0);
    ol->setSpacing(16);
    ol->addWidget(styledText(l10n("OPEN_CASHBOX_BALANCE_TITLE"), TextStyle::sectionTitle, Tone::strong));
    const QColor iconTint = AppColors::color(AppColors::disabledGrey);
    ol->addWidget(card(l10n("PAYMENT_CASH"), _cashLine, true, AppIcons::get(QStringLiteral("cash"), iconTint)));
    ol->addWidget(card(l10n("OPEN_CASHBOX_CASHLESS"), _cashlessLine, false,
                       AppIcons::asset(QStringLiteral("card.svg"), {20, 20}, iconTint)));
    ol->addStretch();
    auto* offlineInner = new QWidget;
    auto* nl = new QVBoxLayout(offlineInner);
    nl->addStretch();
    auto* title = styledText(l10n("OPEN_CASHBOX_NO_INTERNET_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    auto* text = styledText(l10n("OPEN_CASHBOX_NO_INTERNET_DESCRIPTION"), TextStyle::bodySmall, Tone::normal);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    nl->addWidget(title);
    nl->addWidget(text);
    nl->addStretch();
    auto* offline = new DashedBorder(offlineInner);
    offline->setObjectName(QStringLiteral("no_internet"));
    offline->setFixedSize(paneWidth, 455);
    _balances->addWidget(online);
    _balances->addWidget(offline);
    l->addWidget(_balances);
    l->addStretch();
    pane->setFixedWidth(paneWidth + 40);
}

void OpenCashboxPage::buildRight(QWidget* pane) {
    auto* l = new QVBoxLayout(pane);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(8);
    auto label = [&](const char* key) {
        l->addSpacing(8);
        l->addWidget(styledText(l10n(key), TextStyle::bodySmall, Tone::normal));
    };

    label("OPEN_CASHBOX_DEVICE_NAME");
    CustomTextField::Params device;
    device.hintText = l10n("MAKE_PAYMENT_ENTER_COMMENT_HINT");
    device.initialValue = _deviceName;
    device.onChanged = [this](const QString& text) {
        _deviceName = text;
        if (_params.onDeviceNameChanged) _params.onDeviceNameChanged(text);
    };
    _deviceField = new CustomTextField(std::move(device));
    _deviceField->setFixedWidth(paneWidth);
    _deviceField->setObjectName(QStringLiteral("open_cashbox_device"));
    l->addWidget(_deviceField);

    label("REPORT_CASHBOX");
    SearchOption::Params picker;
    picker.hint = l10n("OPEN_CASHBOX_SELECT_CASHBOX");
    picker.onSelect = [this](const Option& option) { choose(option.key); };
    picker.onClear = [this] { clearChoice(); };
    _picker = new SearchOption(std::move(picker));
    _picker->setObjectName(QStringLiteral("open_cashbox_select"));
    _picker->setFixedWidth(paneWidth);
    l->addWidget(_picker);

    label("OPEN_CASHBOX_OPENING_AMOUNT");
    CustomTextField::Params amount;
    amount.hintText = l10n("MAKE_PAYMENT_ENTER_AMOUNT_HINT");
    amount.suffixText = _storage.retailCurrency();
    amount.inputFormatters = {std::make_shared<SumTextInputFormatter>(true)};
    _amountField = new CustomTextField(std::move(amount));
    _amountField->setFixedWidth(paneWidth);
    _amountField->setObjectName(QStringLiteral("open_cashbox_amount"));
    l->addWidget(_amountField);

    label("DEBT_COMMENT");
    CustomTextField::Params comment;
    comment.hintText = l10n("MAKE_PAYMENT_ENTER_COMMENT_HINT");
    _commentField = new CustomTextField(std::move(comment));
    _commentField->setFixedWidth(paneWidth);
    _commentField->setObjectName(QStringLiteral("open_cashbox_comment"));
    l->addWidget(_commentField);

    l->addSpacing(24);
    _buttonText = styledText({}, TextStyle::body, Tone::onPrimary);
    _buttonText->setAlignment(Qt::AlignCenter);
    WidgetButton::Params button;
    button.onTap = [this] { confirm(); };
    button.color = AppColors::color(AppColors::primary);
    button.width = paneWidth;
    button.height = 64;
    auto* buttonWidget = new WidgetButton(_buttonText, std::move(button));
    buttonWidget->setObjectName(QStringLiteral("open_cashbox_button"));
    l->addWidget(buttonWidget);
    l->addStretch();
}

bool OpenCashboxPage::online() const { return _settings.getBool(QStringLiteral("internetConnection")) != false; }

bool OpenCashboxPage::busy(const OpenCashboxState& s) const {
    const auto running = [](Progress p) { return p == Progress::inProgress; };
    return running(s.getCashBoxesStatus) || running(s.getCashboxStatus) || running(s.openCashBoxStatus) ||
           running(s.joinCashboxShiftStatus);
}

const CashBoxStatusEntity* OpenCashboxPage::knownStatus(const OpenCashboxState& s) const {
    // A status that failed to load, or that still belongs to the previous choice, is not shown as
    // this cashbox's.
    if (!_selected || !s.cashBoxStatus || s.getCashboxStatus != Progress::success) return nullptr;
    return &*s.cashBoxStatus;
}

void OpenCashboxPage::onConnectivityChanged() { renderLeft(controller().state()); }

void OpenCashboxPage::render(const OpenCashboxState& state) {
    renderLeft(state);
    renderRight(state);
    react(state);
    if (_confirmWhenReady && !busy(state)) {
        _confirmWhenReady = false;
        confirm();
    }
}

void OpenCashboxPage::renderLeft(const OpenCashboxState& state) {
    const CashBoxStatusEntity* status = knownStatus(state);
    delete _statusDot->layout()->takeAt(0);
    qDeleteAll(_statusDot->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    QString text;
    Tone tone = Tone::strong;
    std::optional<QRgb> dot;
    if (!_selected) {
        text = l10n("OPEN_CASHBOX_SELECT_CASHBOX");
        tone = Tone::hint;
    } else if (!status) {
        text = l10n("OPEN_CASHBOX_STATUS_UNKNOWN");
        tone = Tone::hint;
    } else if (status->history.actionType == ActionType::close) {
        text = l10n("OPEN_CASHBOX_STATUS_CLOSED");
        dot = AppColors::error;
    } else {
        text = l10n("OPEN_CASHBOX_STATUS_OPEN");
        dot = AppColors::success;
    }
    _statusText->setText(text);
    setTone(_statusText, tone);
    _statusDot->setVisible(dot.has_value());
    if (dot) _statusDot->layout()->addWidget(new Circle(AppColors::color(*dot), 16));

    _balances->setCurrentIndex(online() ? 0 : 1);
    const std::vector<BalanceEntity> balances =
        state.cashBoxStatus && state.cashBoxStatus->balances ? *state.cashBoxStatus->balances : std::vector<BalanceEntity>{};
    const BalanceEntity none;
    const BalanceEntity& first = balances.empty() ? none : balances.front();
    const BalanceEntity& last = balances.empty() ? none : balances.back();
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
    SearchOption::Params picker;
    picker.hint = l10n("OPEN_CASHBOX_SELECT_CASHBOX");
    for (const auto& box : state.cashBoxes) {
        Option option{box.id.value_or(QString()), box.name.value_or(QString()), std::nullopt};
        if (_selected && option.key == *_selected) picker.initial = option;
        picker.options.push_back(std::move(option));
    }
    picker.onSelect = [this](const Option& option) { choose(option.key); };
    picker.onClear = [this] { clearChoice(); };
    _picker->update(std::move(picker));

    const CashBoxStatusEntity* status = knownStatus(state);
    const bool open = status && status->history.actionType == ActionType::open;
    QString amountText;
    if (open && status->history.amount && !status->history.amount->empty())
        amountText = plainNumber(status->history.amount->front().cashAmount);
    const QString commentText = status ? status->history.comment.value_or(QString()) : QString();
    if (amountText != _amountInitial) {
        _amountInitial = amountText;
        _amountField->setText(amountText);
    }
    if (commentText != _commentInitial) {
        _commentInitial = commentText;
        _commentField->setText(commentText);
    }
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
    _selected.reset();
    controller().add(GetCashBoxStatusEvent{std::nullopt});
}

void OpenCashboxPage::confirm() {
    if (!online()) {
        AppFlashBar::show(this, l10n("NO_INTERNET_CONNECTION"), FlashBarType::error);
        return;
    }
    const auto& state = controller().state();
    // An opening or joining already on its way is not sent twice; a press while the lists or the
    // status still load waits for them.
    if (state.openCashBoxStatus == Progress::inProgress || state.joinCashboxShiftStatus == Progress::inProgress) return;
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
    if (!_selected || _selected->isEmpty()) return;
    DoOpenCashBoxEvent e;
    e.cashBoxId = _selected;
    // What the fields show is what is sent.
    e.comment = _commentField->text();
    e.amount = ParseExtensions::stringToNum(_amountField->text());
    const auto& balances = state.cashBoxStatus ? state.cashBoxStatus->balances : std::nullopt;
    e.currencyId = status && balances && !balances->empty() ? balances->front().currencyId.value_or(QString()) : QString();
    e.deviceName = _deviceName;
    e.shopId = _params.userShopId;
    controller().add(std::move(e));
}

void OpenCashboxPage::react(const OpenCashboxState& state) {
    if (state.openCashBoxStatus == Progress::success) {
        controller().add(ChangeStatusEvent{Progress::initial, std::nullopt});
        AppFlashBar::show(this, l10n("OPEN_CASHBOX_OPENED_SUCCESS"), FlashBarType::success);
        startDetached(afterOpening(_selected.value_or(QString())), QStringLiteral("OpenCashboxPage: join after opening"));
    } else if (state.openCashBoxStatus == Progress::failure) {
        AppFlashBar::show(this, l10n(online() ? "OPEN_CASHBOX_OPEN_FAILED" : "NO_INTERNET_CONNECTION"), FlashBarType::error);
        controller().add(ChangeStatusEvent{Progress::initial, std::nullopt});
    } else if (state.joinCashboxShiftStatus == Progress::success) {
        std::optional<QString> shiftId = _newShiftId;
        if (!shiftId && state.cashBoxStatus) shiftId = state.cashBoxStatus->history.id;
        Log::i(QStringLiteral("[cashbox-gate] open-cashbox screen: joined cashboxId=\"%1\" historyId=%2")
                   .arg(_selected.value_or(QString()), shiftId.value_or(QStringLiteral("null"))));
        controller().add(ChangeStatusEvent{std::nullopt, Progress::initial});
        if (_params.onShiftJoined) _params.onShiftJoined(this, shiftId, _selected);
        AppFlashBar::show(this, l10n("OPEN_CASHBOX_DEVICE_JOINED_SUCCESS"), FlashBarType::success);
    } else if (state.joinCashboxShiftStatus == Progress::failure) {
        controller().add(ChangeStatusEvent{std::nullopt, Progress::initial});
        AppFlashBar::show(this, l10n("CASHBOX_JOIN_FAILED"), FlashBarType::error);
    }
}

QCoro::Task<> OpenCashboxPage::afterOpening(QString cashboxId) {
    auto alive = _alive;
    auto read = controller().getCashboxStatus(cashboxId);
    const auto status = co_await read;
    if (!*alive) co_return;
    _newShiftId = status ? status->history.id : std::nullopt;
    controller().add(JoinCashboxShift{_deviceName, cashboxId});
}

}  // namespace marvo::open_cashbox
