/*
 * Builds the repayment sheet out of the controller's state and turns presses back into events, so
 * amounts and choices live in the controller while the widgets mostly mirror them. Each state
 * passes through render(), which updates the cover, the figures, the payment type tiles, the
 * amount cards, Pay and the doubt box. An amount typed into a card goes to the controller as an
 * event and returns with a later state. Booked repayments arrive as an effect that closes the
 * sheet with true. The opening coroutine queues the first loads, waits for that result and
 * otherwise asks the controller's last run how it ended.
 */
#include "features/debts/presentation/payment_for_debt_sheet.h"

#include <QLabel>
#include <QLayout>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/input_formatter/sum_text_input_formatter.h"
#include "features/debts/presentation/widgets/debt_cards.h"
#include "features/debts/presentation/widgets/repayment_amount_card.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::debts {

namespace {

// A missing part becomes empty but the space between stays, so a lone first name ends in a space;
// renderDoubt() trims the result before putting it into a sentence.
QString fullName(const std::optional<QString>& first, const std::optional<QString>& last) {
    return first.value_or(QString()) + u' ' + last.value_or(QString());
}

}  // namespace

// The widgets are all built before start(), the last step, because render() uses them without null
// checks. A given customer makes this a bulk sheet, and that choice holds for its whole life.
PaymentForDebtSheet::PaymentForDebtSheet(std::shared_ptr<PaymentForClientDebtBloc> bloc, std::optional<ClientDebtEntity> debt,
                                         std::optional<CustomerWithDebtEntity> customer, QString currency, QWidget* parent)
    : Page(std::move(bloc), parent), _debt(std::move(debt)), _customer(std::move(customer)), _currency(std::move(currency)) {
    setObjectName(QStringLiteral("PaymentForDebtSheet"));
    CircularButton::Params back;
    back.onTap = [this] {
        // The modal sheet is looked up at the tap, since this widget is constructed before it is
        // put into one. Closing here passes no true, so the opener goes on to look at the last
        // run.
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    _pay = button(l10n("DEBT_REPAY"), ButtonKind::primary, [this] {
        // Asked again at the press itself: the disabled look of the button is only as fresh as the
        // last renderPay(), while the cards are read here as they stand now.
        if (holdsNoAmount()) return;
        // One button serves both modes. The bulk event carries the customer's id, the single one
        // carries nothing because the controller already knows its debt.
        if (_customer) controller().add(BulkRepaymentEvent{_customer->id.value_or(QString())});
        else controller().add(MakePaymentForDebtEvent{});
    }, {.width = 196, .height = 56});
    _pay->setObjectName(QStringLiteral("debtPay"));
    _current = styledText(QString(), TextStyle::sectionTitle, Tone::accent);
    _remaining = styledText(QString(), TextStyle::sectionTitle, Tone::danger);
    auto* summary = layout::Column{}.margins(Space::l).spacing(Space::m).into(_summary).widget();
    setSurface(summary, Surface::card);
    summary->setFixedWidth(320);
    _doubtText = styledText(QString(), TextStyle::body, Tone::strong);
    _doubtText->setObjectName(QStringLiteral("debtDoubtText"));
    _doubtText->setWordWrap(true);
    _doubtAsk = styledText(QString(), TextStyle::bodySmall, Tone::normal);
    _doubtAsk->setObjectName(QStringLiteral("debtDoubtAsk"));
    _doubtAsk->setWordWrap(true);
    _answerBooked = button(l10n("DEBT_DOUBT_ANSWER_BOOKED"), ButtonKind::secondary,
                           [this] { controller().add(AnswerDoubtEvent{true}); }, {.height = 48});
    _answerBooked->setObjectName(QStringLiteral("debtDoubtBooked"));
    _answerNotBooked = button(l10n("DEBT_DOUBT_ANSWER_NOT_BOOKED"), ButtonKind::secondary,
                              [this] { controller().add(AnswerDoubtEvent{false}); }, {.height = 48});
    _answerNotBooked->setObjectName(QStringLiteral("debtDoubtNotBooked"));
    _doubtBox = layout::Column{
        styledText(l10n("DEBT_DOUBT_TITLE"), TextStyle::body, Tone::danger),
        _doubtText,
        _doubtAsk,
        layout::Row{_answerBooked, _answerNotBooked, layout::stretch}.spacing(Space::m),
    }.margins(Space::l).spacing(Space::s).widget();
    _doubtBox->setObjectName(QStringLiteral("debtDoubt"));
    setSurface(_doubtBox, Surface::card);
    // Hidden until a render finds a repayment in doubt; renderDoubt() alone decides on its
    // visibility after that.
    _doubtBox->hide();
    auto* types = layout::Row{}.spacing(Space::s).into(_types).widget();
    auto* chosen = layout::Row{}.spacing(Space::s).into(_chosen).widget();
    auto* backButton = new CircularButton(back);
    backButton->setObjectName(QStringLiteral("debtPaymentBack"));
    auto* main = layout::Column{
        layout::Row{backButton, styledText(l10n("DEBT_REPAYMENT_TITLE"), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch, _pay}
            .spacing(Space::m),
        layout::Row{layout::Column{styledText(l10n("DEBT_CURRENT_REPAYMENT"), TextStyle::bodySmall, Tone::normal), _current},
                    layout::Column{styledText(l10n("DEBT_REMAINING_BALANCE"), TextStyle::bodySmall, Tone::normal), _remaining},
                    layout::stretch}
            .spacing(Space::xxxl),
        _doubtBox,
        types,
        chosen,
        layout::stretch,
    }.spacing(Space::xl).widget();
    _body = layout::Row{layout::Column{summary, layout::stretch}, layout::Cell{main, 1}}.margins(Space::xxl).spacing(Space::xxl).widget();
    // While a request is under way the whole sheet is covered and takes no input: a repayment once
    // sent is neither changed nor sent again from under the cover.
    _cover = new LoadingOverlayWidget(_body, false);
    _cover->setObjectName(QStringLiteral("debtPaymentCover"));
    layout::Column{_cover}.attachTo(this);
    start();
}

// The opener's coroutine holds its own shared pointer to the controller, so lastRepayment() can
// still be asked after this close().
PaymentForDebtSheet::~PaymentForDebtSheet() { controller().close(); }

// Matches the text shown on the tile, so of two types with one name the first found is returned.
// renderTypes() replaces the tiles on every render: look the tile up anew instead of keeping the
// pointer.
QWidget* PaymentForDebtSheet::typeTile(const QString& name) const {
    for (auto* b : findChildren<CustomButton*>(QStringLiteral("debtPaymentType")))
        if (b->params().text == name) return b;
    return nullptr;
}

// Finds the field through its "typeName" property and hands out the inner line edit; null when no
// chosen type bears that name.
QWidget* PaymentForDebtSheet::amountField(const QString& name) const {
    for (auto* f : findChildren<CustomTextField*>(QStringLiteral("debtPaymentAmount")))
        if (f->property("typeName").toString() == name) return f->lineEdit();
    return nullptr;
}

// renderPay() has to follow renderChosen(): it asks the cards in _cards whether their texts are
// amounts, and renderChosen() first drops the cards of removed types and adds the new ones.
void PaymentForDebtSheet::render(const PaymentForDebtState& state) {
    const bool busy = state.status == Progress::inProgress;
    _cover->setLoading(busy);
    // Disabling the body also disables every child widget, so the keyboard cannot reach a field or
    // button beneath the cover.
    _body->setEnabled(!busy);
    // A tap beside the sheet does not abandon a repayment on its way: its outcome is shown here.
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->setBarrierDismissible(!state.repaying);
    _current->setText(moneyText(state.payAmount, _currency));
    // What stays owing if the amounts are repaid as they stand: a total of 100 with 30 chosen
    // shows 70.
    _remaining->setText(moneyText(subtractMoney(state.totalPrice, state.payAmount), _currency));
    renderSummary(state);
    renderTypes(state);
    renderChosen(state);
    renderPay(state);
    renderDoubt(state);
}

void PaymentForDebtSheet::renderDoubt(const PaymentForDebtState& state) {
    const auto& doubt = state.doubt;
    _doubtBox->setVisible(doubt.has_value());
    if (!doubt) return;
    const QString sentAt =
        doubt->flight.sentAt ? doubt->flight.sentAt->toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) : QStringLiteral("—");
    QString what;
    if (doubt->isBulk()) {
        what = _customer ? fullName(_customer->firstName, _customer->lastName).trimmed() : QString();
    } else {
        // The debt loaded by the controller goes before the copy the opener passed in, which
        // serves until the load has answered.
        const auto& debt = state.debt ? state.debt : _debt;
        // The doubt may concern another debt than the one shown. For a doubt about id 77, a sheet
        // on debt 77 with external id A5 shows #A5, while a sheet on debt 12 shows #77.
        const bool thisDebt = debt && debt->id.value_or(QString()) == doubt->debtId;
        what = QStringLiteral("#") + (thisDebt ? debt->externalId.value_or(doubt->debtId) : doubt->debtId);
    }
    _doubtText->setText(Localization::text(doubt->isBulk() ? QStringLiteral("DEBT_DOUBT_DETAILS_BULK") : QStringLiteral("DEBT_DOUBT_DETAILS"),
                                           {{QStringLiteral("amount"), moneyText(doubt->total(), _currency)},
                                            {QStringLiteral("time"), sentAt},
                                            {QStringLiteral("debt"), what}}));
    QString ask;
    // The first case that fits wins: a doubt needing a person's answer, then a known time for the
    // next reading, then plain waiting. The right to answer changes only the wording of the first.
    if (state.doubtUnclear) ask = l10n(state.mayAnswerDoubt ? "DEBT_DOUBT_ASK" : "DEBT_DOUBT_ASK_NOT_ALLOWED");
    else if (state.readAgainAt)
        ask = Localization::text(QStringLiteral("DEBT_DOUBT_READ_AGAIN"),
                                 {{QStringLiteral("time"), state.readAgainAt->toLocalTime().toString(QStringLiteral("HH:mm:ss"))}});
    else ask = l10n("DEBT_DOUBT_WAITING");
    _doubtAsk->setText(ask);
    // The answers are visible whenever the doubt is unclear, but can be pressed only by a user
    // with the right to answer and while no request about the repayment is under way.
    const bool answerable = state.doubtUnclear && !state.repaying;
    _answerBooked->setVisible(state.doubtUnclear);
    _answerNotBooked->setVisible(state.doubtUnclear);
    for (CustomButton* answer : {_answerBooked, _answerNotBooked}) {
        auto params = answer->params();
        params.isDisabled = !answerable || !state.mayAnswerDoubt;
        if (answer->params().isDisabled != params.isDisabled) answer->setParams(params);
    }
}

void PaymentForDebtSheet::renderPay(const PaymentForDebtState& state) {
    const bool loading = state.status == Progress::inProgress;
    const bool disabled = !state.canPay() || holdsNoAmount();
    // This also runs each time a card reads its text, so the button is left alone unless one of
    // its two flags changes.
    if (_pay->params().isLoading == loading && _pay->params().isDisabled == disabled) return;
    auto params = _pay->params();
    params.isLoading = loading;
    params.isDisabled = disabled;
    _pay->setParams(params);
}

bool PaymentForDebtSheet::holdsNoAmount() const {
    // A card already destroyed leaves a null pointer behind and is passed over; with no cards the
    // answer is false, and canPay() alone decides.
    return std::any_of(_cards.begin(), _cards.end(), [](const QPointer<RepaymentAmountCard>& card) { return card && card->holdsNoAmount(); });
}

void PaymentForDebtSheet::renderSummary(const PaymentForDebtState& state) {
    if (_summary->count() > 0 && _shownDebt == state.debt && _shownStats == state.customerDebtStatistics) return;
    _shownDebt = state.debt;
    _shownStats = state.customerDebtStatistics;
    layout::clear(_summary);
    if (_customer) {
        const auto& stats = state.customerDebtStatistics;
        _summary->addWidget(detailOption(l10n("DEBT_CLIENT"), fullName(_customer->firstName, _customer->lastName)));
        // Until the statistics arrive the count and the total stand at zero; the names come from
        // the customer given at opening and need no load.
        _summary->addWidget(detailOption(l10n("DEBT_COUNT"), QString::number(stats ? stats->totalUnpaidDebtsCount : 0)));
        _summary->addWidget(detailOption(l10n("DEBT_TOTAL_ACTIVE"),
                                         moneyText(stats ? stats->totalActiveDebtAmount : Num(0), _currency)));
    } else {
        const auto& debt = state.debt ? state.debt : _debt;
        _summary->addWidget(detailOption(l10n("DEBT_ID"), debt ? QStringLiteral("#") + debt->externalId.value_or(QString()) : QString()));
        _summary->addWidget(detailOption(l10n("DEBT_CLIENT"), debt && debt->customer ? debt->customer->name.value_or(QString()) : QString()));
        _summary->addWidget(detailOption(l10n("DEBT_AMOUNT"), debt ? moneyText(debt->amount, _currency) : QString()));
        _summary->addWidget(detailOption(l10n("DEBT_REPAYMENT_DATE"), debt ? dayTextOf(debt->repaymentDate) : QString()));
    }
    const auto& user = state.currentUser;
    _summary->addWidget(detailOption(l10n("DEBT_CURRENT_SHOP"), user ? user->shopName.value_or(QString()) : QString()));
    _summary->addWidget(detailOption(l10n("DEBT_CASHBOX"), user ? fullName(user->firstName, user->lastName) : QString()));
}

void PaymentForDebtSheet::renderTypes(const PaymentForDebtState& state) {
    // Once the chosen amounts reach the total there is nothing left for a further type: with 500
    // of 500 chosen, every tile is disabled until an amount is lowered or a type removed.
    const bool full = state.totalPrice.toDouble() <= state.payAmount.toDouble();
    layout::clear(_types);
    for (const auto& type : state.paymentTypes) {
        const bool chosen = std::any_of(state.selectedPaymentTypes.begin(), state.selectedPaymentTypes.end(),
                                        [&](const ChosenRepaymentType& c) { return c.type.id == type.id; });
        // The type is captured by value, since the tile outlives this call and the state it was
        // read from.
        auto* tile = button(type.name.value_or(QString()), chosen ? ButtonKind::primary : ButtonKind::secondary,
                            [this, type] { controller().add(SelectPaymentTypeForDebtEvent{type}); }, {.height = 56});
        tile->setObjectName(QStringLiteral("debtPaymentType"));
        auto tileParams = tile->params();
        tileParams.isDisabled = chosen || full || state.awaitingServerCopy || state.repaid;
        tile->setParams(tileParams);
        _types->addWidget(tile, 1);
    }
    // Tiles have stretch 1 each and the rest fills up to 3: a single type gets a stretch of 2
    // beside it, three or more get 0 and share the row.
    _types->addStretch(std::max<int>(0, 3 - static_cast<int>(state.paymentTypes.size())));
}

void PaymentForDebtSheet::renderChosen(const PaymentForDebtState& state) {
    // The cards stay while their types stay chosen, so a field keeps its text, caret and focus as
    // the amounts it reports come back; only a choice made or undone lays them out again.
    QStringList ids;
    for (const auto& c : state.selectedPaymentTypes) ids << c.type.id.value_or(QString());
    for (auto it = _cards.begin(); it != _cards.end();) {
        // Covers both a card whose type is no longer chosen and an entry whose widget is already
        // gone. erase() returns the next entry, so the iterator moves on by itself only in the
        // other branch.
        if (!it.value() || !ids.contains(it.key())) {
            if (it.value()) {
                it.value()->hide();
                // The removal may have started in this very card's own callback, so it is deleted
                // later from the event loop; hiding it first takes it off the screen at once.
                it.value()->deleteLater();
            }
            it = _cards.erase(it);
        } else {
            ++it;
        }
    }
    RepaymentAmountCard* chosenNow = nullptr;
    for (const auto& c : state.selectedPaymentTypes) {
        const QString id = c.type.id.value_or(QString());
        if (auto card = _cards.value(id)) {
            card->setAmount(c.amount);
            continue;
        }
        RepaymentAmountCard::Callbacks cb;
        // Read from the current state at each call, not stored, because changing another type's
        // amount moves this one's limit.
        cb.limit = [this, id] { return controller().state().limitOf(id); };
        cb.onAmount = [this, id](const Num& amount) {
            // An amount the state already holds raises no event. Otherwise a card reporting back
            // what setAmount() gave it could keep events and renders going round.
            for (const auto& held : controller().state().selectedPaymentTypes)
                if (held.type.id.value_or(QString()) == id && held.amount == amount) return;  // nothing new
            controller().add(ChangeDebtPayAmountEvent{amount, id});
        };
        cb.onRemove = [this, id] { controller().add(RemoveDebtPaymentTypeEvent{id}); };
        cb.say = [this](const QString& message) { say(message); };
        // Text that is no amount need not change the state, so no render would follow; Pay is
        // refreshed directly instead.
        cb.onRead = [this] { renderPay(controller().state()); };
        auto* card = new RepaymentAmountCard(c.type, c.amount, _currency, std::move(cb));
        _cards.insert(id, card);
        chosenNow = card;
    }
    if (ids != _shownChosen) {
        // Deleting a layout item leaves its widget alive, so the cards that stay can be added
        // again in the new order.
        _shownChosen = ids;
        while (QLayoutItem* item = _chosen->takeAt(0)) delete item;
        for (const QString& id : ids)
            if (auto card = _cards.value(id)) _chosen->addWidget(card, 1);
        _chosen->addStretch(std::max<int>(0, 3 - static_cast<int>(ids.size())));
    }
    // The type just chosen takes the keys, its amount selected: digits typed replace it.
    if (chosenNow && chosenNow == _cards.value(ids.value(ids.size() - 1))) {
        QPointer<RepaymentAmountCard> card(chosenNow);
        // Put off to the next turn of the event loop, when this render is over. The sheet as
        // context cancels the call if it goes first, and the QPointer covers a card removed
        // meanwhile.
        QTimer::singleShot(0, this, [card] {
            if (card && card->isVisible() && card->isEnabled()) card->takeFocus();
        });
    }
}

void PaymentForDebtSheet::say(const QString& message) {
    // A different message, or the same one after its notice has gone, is shown anew.
    if (_notice && _notice->isVisible() && _notice->message() == message) return;
    _notice = AppFlashBar::show(this, message, FlashBarType::error);
}

void PaymentForDebtSheet::onEffect(const PaymentForDebtEffect& effect) {
    if (const auto* notice = std::get_if<DebtRepaymentNotice>(&effect)) {
        AppFlashBar::show(this, l10n(notice->key), FlashBarType::error);
        return;
    }
    // Shown on the window rather than on this sheet, which closes in the next step and would take
    // the notice with it.
    AppFlashBar::show(window(), l10n("DEBT_PAYMENT_SUCCESS"), FlashBarType::success);
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(QVariant(true));
}

// Returns true only for a booked repayment, whether the sheet reported it or its run ended later.
// When a run is still going after the sheet has closed, the caller waits here until it ends.
QCoro::Task<bool> showPaymentForDebtSheet(QWidget* context, std::shared_ptr<PaymentForClientDebtBloc> bloc,
                                          std::optional<ClientDebtEntity> debt, std::optional<CustomerWithDebtEntity> customer,
                                          QString currency) {
    // The ids are read before debt and customer are moved into the sheet further down; the order
    // must stay so.
    if (customer) bloc->add(FetchCustomerDebtStatisticsEvent{customer->id.value_or(QString())});
    else bloc->add(FetchDebtDetailsEvent{debt ? debt->id.value_or(QString()) : QString()});
    bloc->add(FetchCurrentUserDetailsEvent{});
    bloc->add(FetchPaymentTypesEvent{});
    auto* sheet = new PaymentForDebtSheet(bloc, std::move(debt), std::move(customer), std::move(currency));
    ModalSheetOptions options;
    // A window 1920 wide gives a sheet of 1152, one 1000 wide gives 1000.
    options.width = std::min(1152, context->window()->width());
    options.height = context->window()->height();
    // The opener may be destroyed during either wait below, so it is held weakly and checked
    // before the notice is shown.
    QPointer<QWidget> opener(context);
    auto shown = showModalSheet(context, sheet, options);
    const auto result = co_await std::move(shown);
    if (result && result->toBool()) co_return true;
    // The sheet went while a repayment was on its way (its window was torn down): the repayment
    // still ends, is recorded, and is told here.
    const auto run = bloc->lastRepayment();
    // No run was ever followed: the sheet was closed without a repayment.
    if (!run) co_return false;
    auto ending = run->outcome();
    const RepaymentOutcome outcome = co_await std::move(ending);
    if (outcome.verdict != RepaymentVerdict::booked) co_return false;
    // Without the opener only the notice is dropped; the result is still true.
    if (opener) AppFlashBar::show(opener->window(), l10n("DEBT_PAYMENT_SUCCESS"), FlashBarType::success);
    co_return true;
}

}  // namespace marvo::debts
