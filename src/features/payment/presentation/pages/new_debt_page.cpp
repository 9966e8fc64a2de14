/*
 * Builds the debt sheet, then keeps it in step with the shared MakePaymentBloc: state comes in
 * through render(), the cashier's actions go out as events, and the outcome returns through
 * onEffect(). The amount and comment live in their fields and the repayment date in _date, while
 * the chosen debtor lives in the controller's state. canGive() joins these sources, and both
 * render() and give() ask it, so the button and the action follow one rule. Closing goes through
 * finish(), which acts once. Customer searches run as separate tasks and are numbered, so that a
 * late answer cannot overwrite a newer one.
 */
#include "features/payment/presentation/pages/new_debt_page.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>

#include <algorithm>

#include "core/async/attempt.h"
#include "core/async/clock.h"
#include "core/async/detached.h"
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
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/widgets/custom_title_close.h"

namespace marvo {

namespace {

constexpr int fieldWidth = 304;
// Repayment days are both read from a stored debt and written to a new one in this format, so a
// change here must suit both directions.
const QString kDateOnly = QStringLiteral("yyyy-MM-dd");

// Makes an absent value and an empty one look the same, which lets canGive() reject both kinds of
// missing customer id with one test.
QString text(const std::optional<QString>& v) { return v.value_or(QString()); }

QString personName(const CustomerEntity& c) { return text(c.firstName) + QLatin1Char(' ') + text(c.lastName); }

// A caption over a value: one of the debtor's three figures.
QWidget* figureTile(const QString& caption, QLabel* value) {
    // The value label is made by the caller, which keeps the pointer so that render() can rewrite
    // the text later.
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("debtFigure"));
    setSurface(tile, Surface::subtle);
    layout::Column{styledText(caption, TextStyle::caption, Tone::normal), value}
        .margins(Space::l, Space::m)
        .spacing(Space::xxs)
        .attachTo(tile);
    return tile;
}

}  // namespace

// The base class gets a copy of the shared pointer before _bloc takes the argument over by move;
// moving it into the base instead would leave _bloc empty.
NewDebtPage::NewDebtPage(NewDebtPageArgs args, std::shared_ptr<MakePaymentBloc> bloc, QWidget* parent)
    : Page(bloc, parent), _args(std::move(args)), _bloc(std::move(bloc)) {
    setObjectName(QStringLiteral("newDebtPage"));
    const MakePaymentState& s = controller().state();
    // A debt already in the state supplies the first repayment date. This has to run before
    // buildDateField(), which hands _date to the calendar. Text that does not parse as a day
    // leaves _date empty, and Give then waits for a choice.
    if (s.createdDebt) {
        const QDate stored = QDate::fromString(s.createdDebt->repaymentDate, kDateOnly);
        if (stored.isValid()) _date = stored;
    }

    auto* title = new CustomTitleClose(l10n("MAKE_PAYMENT_NEW_DEBT"), [this] { finish(std::nullopt); });
    // The three figures start blank, since their text comes from the state in render().
    _activeDebt = styledText({}, TextStyle::body, Tone::strong);
    _activeDebt->setObjectName(QStringLiteral("debtActive"));
    _lastDebt = styledText({}, TextStyle::body, Tone::strong);
    _lastDebt->setObjectName(QStringLiteral("debtLast"));
    _lastRepayment = styledText({}, TextStyle::body, Tone::strong);
    _lastRepayment->setObjectName(QStringLiteral("debtLastRepayment"));
    auto* customer = new QWidget;
    customer->setFixedWidth(fieldWidth);
    layout::Column{}.spacing(Space::s).into(_customerBox).attachTo(customer);  // search or chosen debtor, per render
    layout::Column{
        title,
        layout::Row{layout::Cell{figureTile(l10n("MAKE_PAYMENT_ACTIVE_DEBT"), _activeDebt), 1},
                    layout::Cell{figureTile(l10n("MAKE_PAYMENT_LAST_DEBT"), _lastDebt), 1},
                    layout::Cell{figureTile(l10n("MAKE_PAYMENT_LAST_REPAYMENT"), _lastRepayment), 1}}
            .spacing(Space::m),
        customer,
        layout::Row{layout::Cell{buildAmountField(), 0, Qt::AlignTop}, layout::Cell{buildDateField(), 0, Qt::AlignTop},
                    layout::stretch}
            .spacing(Space::l),
        layout::Column{styledText(l10n("DEBT_COMMENT"), TextStyle::bodySmall, Tone::normal), buildCommentField()}.spacing(
            Space::s),
        layout::stretch,
        buildButtons().spacing(Space::l),
    }
        .margins(Space::xxxl, Space::xxxl, Space::xxxl, Space::xxl)
        .spacing(Space::xxl)
        .attachTo(this);

    // Comes last because render() writes to the labels, the customer box and the Give button
    // without null checks, so all of them must exist by then.
    start();
}

NewDebtPage::~NewDebtPage() = default;

// Starts with the debt's current amount when editing, otherwise with the largest amount allowed,
// so giving the full sum needs no typing.
QWidget* NewDebtPage::buildAmountField() {
    CustomTextField::Params amount;
    amount.label = l10n("DEBT_AMOUNT");
    amount.hintText = l10n("MAKE_PAYMENT_ENTER_AMOUNT_HINT");
    amount.inputFormatters = {std::make_shared<SumTextInputFormatter>(true)};
    amount.suffixText = _args.currency;
    amount.onChanged = [this](const QString& t) { onAmountChanged(t); };
    amount.initialValue = ParseExtensions::fieldNumberText(_args.isEdit ? _args.editAmount : _args.maxAmount);
    _amount = new CustomTextField(std::move(amount));
    _amount->setObjectName(QStringLiteral("debtAmount"));
    _amount->setFixedWidth(fieldWidth);
    return _amount;
}

// Limits the day twice: the calendar gets the range as its bounds, and the callback tests the
// chosen day again, because a day can also be typed.
QWidget* NewDebtPage::buildDateField() {
    DateSelectOverlay::Params date;
    date.mode = DateSelectMode::single;
    date.label = l10n("DEBT_REPAYMENT_DATE");
    date.hint = l10n("MAKE_PAYMENT_SELECT_DATE_HINT");
    // The field works with date and time while the page keeps only the day, so midnight is filled
    // in here and the time is dropped again in the callback.
    if (_date) date.date = QDateTime(*_date, QTime(0, 0));
    date.minDate = earliestDate();
    date.maxDate = latestDate();
    date.onChanged = [this](std::optional<QDateTime> chosen) {
        // The calendar offers only the allowed days; a typed day outside them counts as none.
        const bool allowed = chosen && chosen->date() >= earliestDate().date() && chosen->date() <= latestDate().date();
        // A day outside the range clears an earlier valid choice too. Keeping the old day would
        // let Give submit a date the cashier has just replaced.
        _date = allowed ? std::optional<QDate>(chosen->date()) : std::nullopt;
        scheduleRender();
    };
    _dateField = new DateSelectOverlay(std::move(date));
    _dateField->setObjectName(QStringLiteral("debtRepaymentDate"));
    _dateField->setFixedWidth(fieldWidth);
    return _dateField;
}

QWidget* NewDebtPage::buildCommentField() {
    _comment = new QPlainTextEdit;
    _comment->setObjectName(QStringLiteral("debtComment"));  // its panel look is the application sheet's
    _comment->setPlaceholderText(l10n("MAKE_PAYMENT_ENTER_COMMENT_HINT"));
    // Tab moves on to the next control instead of typing a tab character, so the sheet can be
    // walked through by keyboard.
    _comment->setTabChangesFocus(true);
    // An edit starts from the comment given before: an untouched field keeps it.
    const auto& debt = controller().state().createdDebt;
    if (_args.isEdit && debt) _comment->setPlainText(debt->comment);
    // Three lines of text inside the sheet's padding.
    const int line = _comment->fontMetrics().lineSpacing();
    // The height follows the font: with a line of 18, a padding of 12 and a document margin of 4,
    // it is 54 + 24 + 8 + 4 = 90 pixels.
    _comment->setFixedHeight(3 * line + 2 * px(Space::m) + 2 * int(_comment->document()->documentMargin()) + 4);
    return _comment;
}

// Creates both buttons but gives only Cancel its action. Give receives its handler, colours and
// disabled state in render(), as these depend on the state.
layout::Row NewDebtPage::buildButtons() {
    CustomButton::Params cancel;
    cancel.text = l10n("SYNC_DIALOG_CANCEL");
    cancel.color = QColor::fromRgba(AppColors::panelGrey);
    cancel.textColor = QColor::fromRgba(AppColors::black);
    cancel.onPressed = [this] { finish(std::nullopt); };
    _cancel = new CustomButton(std::move(cancel));
    _cancel->setObjectName(QStringLiteral("debtCancel"));
    CustomButton::Params giveParams;
    giveParams.text = l10n("MAKE_PAYMENT_GIVE_DEBT");
    _give = new CustomButton(std::move(giveParams));
    _give->setObjectName(QStringLiteral("debtGive"));
    return layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_give, 1}};
}

// Turns the sheet's closing value back into an amount. finish() wraps a given debt's amount in a
// QVariant, and closing without a value comes out as nullopt, so the caller can tell a given debt
// from a dismissed sheet. The arguments are taken by value and moved into the page.
QCoro::Task<std::optional<double>> NewDebtPage::open(QWidget* context, NewDebtPageArgs args,
                                                     std::shared_ptr<MakePaymentBloc> bloc) {
    auto* page = new NewDebtPage(std::move(args), std::move(bloc));
    ModalSheetOptions o;
    o.width = sheetWidth;
    // The sheet is as tall as the window it covers; without a context no height is set.
    o.height = context && context->window() ? context->window()->height() : std::optional<int>();
    // The payment screen under it is a sheet already: no second dimming.
    o.isFirstLayer = false;
    auto shown = showModalSheet(context, page, o);
    const std::optional<QVariant> result = co_await shown;
    if (result && result->canConvert<double>()) co_return result->toDouble();
    co_return std::nullopt;
}

// A moment passed in the arguments replaces the clock for the date range and for a new debt's
// creation day, so the two always agree on which day it is.
QDateTime NewDebtPage::now() const { return _args.now ? *_args.now : Clock::instance().nowLocal(); }
// 86400 seconds is one day, so the first allowed day is normally tomorrow: at 15:00 on the 10th it
// is the 11th. Comparisons use the day alone, so the hour carried along does not matter.
QDateTime NewDebtPage::earliestDate() const { return now().addSecs(86400); }
// 86400000 seconds is 1000 days, the far end of the range.
QDateTime NewDebtPage::latestDate() const { return now().addSecs(86400000); }

double NewDebtPage::amount() const {
    // A text the field refuses gives no debt (Give stays grey), never another amount.
    const FieldNumber typed = ParseExtensions::readFieldNumber(_amount->text(), 0);
    return typed.isNumber() ? typed.value : 0;
}

// Reads the debtor from the controller's current state, not from a copy kept by the page, so
// removing the customer withdraws the permission at once.
bool NewDebtPage::canGive() const {
    return _date.has_value() && amount() > 0 && !text(controller().state().customer.id).isEmpty();
}

// Leaves the range to the caller: the earliest and latest day are tested in the date field's own
// callback, not here.
void NewDebtPage::setRepaymentDate(std::optional<QDate> date) {
    _date = date;
    scheduleRender();
}

QStringList NewDebtPage::figures() const { return {_activeDebt->text(), _lastDebt->text(), _lastRepayment->text()}; }

void NewDebtPage::onAmountChanged(const QString& typed) {
    // setText() below may call back into this method, and _replacing stops that inner call.
    // _amount is still null while the field is being constructed, so a call from there is ignored
    // as well.
    if (_replacing || !_amount) return;
    // A debt below zero is none: said as it is typed.
    const FieldNumber read = ParseExtensions::readFieldNumber(typed, 0);
    // A refused text ends here, before its value is compared with the maximum. The render is still
    // scheduled, because the Give button has to turn grey.
    if (_amountNotice.refuses(_amount, read)) return scheduleRender();
    // More than the sheet may give turns into the most it may give, and the cashier is told.
    if (read.value > _args.maxAmount) {
        // With a maximum of 50000, typing 70000 puts 50000 in the field and shows the notice;
        // typing exactly 50000 changes nothing.
        _replacing = true;
        _amount->setText(ParseExtensions::fieldNumberText(_args.maxAmount));
        _replacing = false;
        AppFlashBar::show(this,
                          Localization::text(QStringLiteral("NEW_DEBT_AMOUNT_AT_MOST"),
                                             {{QStringLiteral("amount"), FormatNumber::formatWithCurrency(_args.maxAmount, _args.currency)}}),
                          FlashBarType::error);
    }
    scheduleRender();
}

void NewDebtPage::give() {
    // Repeats the button's condition, since the state may have changed after the last render. It
    // also guarantees that _date holds a value before it is dereferenced below, and a second press
    // during a running action sends nothing.
    if (!canGive() || controller().state().debtActionStatus == Progress::inProgress || _closed) return;
    const MakePaymentState& s = controller().state();
    const QString repayment = _date->toString(kDateOnly);
    const double value = amount();
    const QString comment = _comment->toPlainText();
    // Set before the event is added, so that onEffect() recognises the outcome as this sheet's own
    // however soon it arrives.
    _submitted = true;
    if (_args.isEdit) {
        // An edit sends just the changed values and the order id. Only a new debt needs the full
        // record with its debtor, cashier and shop.
        controller().add(EditDebtEvent{value, comment, _args.orderId, repayment});
        return;
    }
    CreatedDebtEntity debt;
    debt.orderId = _args.orderId;
    debt.amount = value;
    debt.comment = comment;
    debt.repaymentDate = repayment;
    debt.createdById = _args.userId;
    debt.createdByName = _args.cashierName;
    debt.createdAt = now().date().toString(kDateOnly);
    // canGive() has already required this id to be present and not empty; the names may be missing
    // and are then stored as empty text.
    debt.customerId = text(s.customer.id);
    debt.customerFirstName = text(s.customer.firstName);
    debt.customerLastName = text(s.customer.lastName);
    debt.shopName = _args.shopName;
    debt.shopId = _args.shopId;
    debt.orderNumber = _args.orderNumber;
    controller().add(AddDebtEvent{value, comment, _args.orderId, repayment, std::move(debt)});
}

void NewDebtPage::onEffect(const PaymentEffect& effect) {
    // The outcome of this sheet's own add or edit closes it; the payment screen beneath says how
    // it went and puts the status back.
    const auto* settled = std::get_if<DebtSettled>(&effect);
    // A settled debt that this sheet did not submit leaves it open, and one that arrives after
    // closing changes nothing.
    if (!settled || !_submitted || _closed) return;
    finish(settled->given ? std::optional<double>(amount()) : std::nullopt);
}

// Close mark, Cancel and a settled debt all end here. _closed is set before anyone is told, so a
// callback that leads back here cannot deliver a second result. Inside a modal sheet the result
// travels through the sheet; elsewhere onClose receives it.
void NewDebtPage::finish(std::optional<double> result) {
    if (_closed) return;
    _closed = true;
    if (auto* sheet = ModalSheet::of(this)) {
        sheet->close(result ? std::optional<QVariant>(*result) : std::nullopt);
        return;
    }
    if (onClose) onClose(result);
}

void NewDebtPage::render(const MakePaymentState& s) {
    const CustomerDebtEntity& debt = s.customerDebt;
    // An absent debt amount is shown as 0 with the currency, here and for the last debt, while an
    // absent or unreadable repayment date leaves its label blank.
    _activeDebt->setText(FormatNumber::formatWithCurrency(debt.totalActiveDebtAmount ? debt.totalActiveDebtAmount->toDouble() : 0,
                                                          _args.currency));
    _lastDebt->setText(FormatNumber::formatWithCurrency(debt.lastDebtAmount ? debt.lastDebtAmount->toDouble() : 0, _args.currency));
    const auto repaid = debt.lastRepaymentDate && !debt.lastRepaymentDate->isEmpty()
                            ? ParseExtensions::getDateTime(debt.lastRepaymentDate)
                            : std::nullopt;
    _lastRepayment->setText(repaid ? repaid->toString(QStringLiteral("dd.MM.yyyy")) : QString());

    buildCustomer(s);

    const bool enabled = canGive();
    // Starts from the button's present parameters, so the text set in buildButtons() survives
    // while the changing ones are replaced.
    CustomButton::Params p = _give->params();
    p.isDisabled = !enabled;
    p.isLoading = s.debtActionStatus == Progress::inProgress;
    p.color = QColor::fromRgba(enabled ? AppColors::primary : AppColors::panelGrey);
    p.textColor = QColor::fromRgba(enabled ? AppColors::white : AppColors::disabledGrey);
    p.onPressed = [this] { give(); };
    _give->setParams(std::move(p));
}

// Switches the customer box between search field and debtor tile. It runs on each render, so it
// returns early when the right content is already there; rebuilding every time would wipe the
// typed query and its matches.
void NewDebtPage::buildCustomer(const MakePaymentState& s) {
    const std::optional<QString> id = s.customer.id && !s.customer.id->isEmpty() ? s.customer.id : std::nullopt;
    if (_search && !id && !_shownCustomerId) return;  // the search stays as typed
    if (_customerTile && id && _shownCustomerId == id) return;
    _shownCustomerId = id;
    // takeAt() hands the layout item to the caller, which must delete it. The widget goes through
    // deleteLater(), so a handler of its own that is still running can finish first.
    while (auto* item = _customerBox->takeAt(0)) {
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
    // The old widgets are on their way out, so the pointers are cleared at once; search() relies
    // on a null _results to see that the list is gone.
    _search = nullptr;
    _results = nullptr;
    _searchState = nullptr;
    _customerTile = nullptr;
    // Makes searches still in progress outdated, so their matches cannot land in a search list
    // built later.
    ++_searchGeneration;
    if (!id) {
        CustomTextField::Params search;
        search.label = l10n("DEBT_CLIENT");
        search.hintText = l10n("MAKE_PAYMENT_SELECT_CLIENT_HINT");
        search.onChanged = [this](const QString& query) { _tasks.start(this->search(query), QStringLiteral("NewDebtPage: customers")); };
        _search = new CustomTextField(std::move(search));
        _search->setObjectName(QStringLiteral("debtCustomerSearch"));
        _customerBox->addWidget(_search);
        _searchState = styledText({}, TextStyle::caption, Tone::hint);
        _searchState->hide();
        _customerBox->addWidget(_searchState);
        _results = new QWidget;
        _results->setObjectName(QStringLiteral("debtCustomerResults"));
        layout::Column{}.spacing(Space::xxs).attachTo(_results);  // the matches, per search
        _customerBox->addWidget(_results);
        return;
    }
    _customerBox->addWidget(styledText(l10n("DEBT_CLIENT"), TextStyle::bodySmall, Tone::normal));
    _customerTile = new QWidget;
    _customerTile->setObjectName(QStringLiteral("debtCustomerTile"));
    setSurface(_customerTile, Surface::subtle);
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("profile"), QColor::fromRgba(AppColors::link), 24));
    auto* name = styledText(personName(s.customer), TextStyle::body, Tone::strong);
    name->setObjectName(QStringLiteral("debtCustomerName"));
    QLabel* balance = nullptr;
    if (_args.showBalance) {
        balance = styledText(l10n("PAYMENT_BALANCE") + QStringLiteral(": ") +
                                 FormatNumber::formatWithCurrency(s.customer.balance ? s.customer.balance->toDouble() : 0,
                                                                  _args.currency),
                             TextStyle::caption, Tone::normal);
        balance->setObjectName(QStringLiteral("debtCustomerBalance"));
    }
    CustomButton::Params remove;
    remove.text = QStringLiteral("✕");
    remove.color = QColor::fromRgba(AppColors::white);
    remove.textColor = QColor::fromRgba(AppColors::error);
    remove.width = 36;
    remove.height = 36;
    remove.borderRadius = 18;
    // Only tells the controller. The tile gives way to the search field once a state without a
    // customer id is rendered.
    remove.onPressed = [this] { controller().add(RemoveClientFromMakePaymentEvent{}); };
    auto* removeButton = new CustomButton(std::move(remove));
    removeButton->setObjectName(QStringLiteral("debtCustomerRemove"));
    layout::Row{icon, layout::Column{name, balance}.spacing(Space::xxxs).grow(1), removeButton}
        .margins(Space::l, Space::m, Space::m, Space::m)
        .spacing(Space::m)
        .attachTo(_customerTile);
    _customerBox->addWidget(_customerTile);
}

// Runs once per change of the text, so several searches can overlap. The query is taken by value
// because the coroutine outlives the callback that passed it.
QCoro::Task<> NewDebtPage::search(QString query) {
    // If "An" is search 5 and "Anna" is search 6, an answer to 5 that comes last finds the counter
    // at 6 and is dropped. Clearing the field also raises the counter, so the emptied list stays
    // empty.
    const quint64 asked = ++_searchGeneration;
    const auto clear = [this] {
        if (!_results) return;
        while (auto* item = _results->layout()->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
    };
    if (query.trimmed().isEmpty() || !_args.searchCustomers) {
        clear();
        if (_searchState) _searchState->hide();
        co_return;
    }
    // attempt() turns an exception from the search into a failure value, which lets the error be
    // shown under the field.
    auto customerSearch = attempt(_args.searchCustomers(query));
    const Attempt<std::vector<CustomerEntity>> answer = co_await _tasks.guard(std::move(customerSearch));
    const bool failed = static_cast<bool>(answer.failure);
    if (failed) Log::e(QStringLiteral("NewDebtPage: the customer search failed"), answer.failure);
    const std::vector<CustomerEntity> found = answer.value.value_or(std::vector<CustomerEntity>{});
    // Checked after the wait, when the text may have changed or the box may hold the debtor tile.
    // _searchState is set and cleared together with _results, so this test covers its use below.
    if (asked != _searchGeneration || !_results) co_return;
    clear();
    _searchState->setText(failed ? l10n("NEW_SALE_CUSTOMER_SEARCH_FAILED") : found.empty() ? l10n("NEW_SALE_SEARCH_NO_RESULTS") : QString());
    setTone(_searchState, failed ? Tone::danger : Tone::hint);
    _searchState->setVisible(!_searchState->text().isEmpty());
    for (const CustomerEntity& c : found) {
        QString label = personName(c);
        if (c.phoneNumbers && !c.phoneNumbers->empty()) label += QStringLiteral("  ") + c.phoneNumbers->front();
        CustomButton::Params p;
        p.text = label;
        p.color = QColor::fromRgba(AppColors::panelLightGrey);
        p.textColor = QColor::fromRgba(AppColors::black);
        p.height = 44;
        p.fontSize = 14;
        // Captures the customer by value, because the list of matches ends with this coroutine
        // while the button lives on.
        p.onPressed = [this, c] { choose(c); };
        auto* button = new CustomButton(std::move(p));
        button->setProperty("customerId", text(c.id));
        _results->layout()->addWidget(button);
    }
}

// Changes no widget itself: the tile appears when the state carries the chosen customer's id. The
// selection is sent first, then the request for that customer's debt details.
void NewDebtPage::choose(const CustomerEntity& customer) {
    controller().add(SelectCustomerOnMakePaymentEvent{customer});
    controller().add(GetCustomerDebtDetailsEvent{customer});
}

}  // namespace marvo
