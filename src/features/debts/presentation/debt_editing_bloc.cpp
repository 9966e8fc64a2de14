/*
 * Loads a debt for editing, applies the user's changes to copies of the state and saves the result
 * online or offline. LoadDebtForEditEvent runs through onLoad, loadForEditing and freshCopy, which
 * supply the debt and the two lists; the setter events then each replace one part of the state.
 * SaveDebtEvent reaches onSave, which picks saveOnline or saveOffline by the state's offline flag.
 * Both report a refusal by throwing, and refusalOf turns the exception into the text of a
 * DebtEditFailed effect. Note, seller and repayment date live beside clientDebt and join it only
 * in a save.
 */
#include "features/debts/presentation/debt_editing_bloc.h"

#include <stdexcept>

#include "core/async/attempt.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/debts/domain/repayment_payments.h"

namespace marvo::debts {

namespace {

// The repayments as the back office keeps them after an edit: payments brought to 0 gone, each
// repayment's amount the sum of its payments.
std::vector<ClientDebtTransactionEntity> withPaymentTotals(std::vector<ClientDebtTransactionEntity> transactions) {
    // Works on its own copy of the list. Payments of 60, 0 and 40 become 60 and 40 with an amount
    // of 100; a repayment whose payments are all 0 stays in the list with no payments and an
    // amount of 0. A payment without an amount goes through moneyOf like the others.
    for (auto& t : transactions) {
        std::erase_if(t.payments, [](const ClientDebtPaymentEntity& p) { return moneyOf(p.amount).toDouble() == 0; });
        Num total(0);
        for (const auto& p : t.payments) total = addMoney(total, moneyOf(p.amount));
        t.amount = total;
    }
    return transactions;
}

// A save that the server or the store did not take, with the text the sheet shows (a message key,
// or the server's own text).
class DebtEditRefused : public std::runtime_error {
public:
    // what() is a fixed text; the words meant for the user travel in message() alone.
    explicit DebtEditRefused(QString message) : std::runtime_error("debt edit refused"), _message(std::move(message)) {}
    [[nodiscard]] const QString& message() const { return _message; }

private:
    QString _message;
};

// Rethrows the stored exception so that its type can choose the message; the pointer must not be
// null. Whatever is neither of the two named types falls out of the last catch to the general key.
QString refusalOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const DebtEditRefused& refused) {
        return refused.message();
    } catch (const DebtOrderBeingSentError&) {
        return QStringLiteral("DEBT_EDIT_SALE_BEING_SENT");
    } catch (...) {
    }
    return QStringLiteral("DEBT_EDIT_FAILED");
}

}  // namespace

// Covers each field of the state. A field added to the state has to be added here too, or two
// states that differ only in it would count as equal.
bool DebtEditingState::operator==(const DebtEditingState& o) const {
    return editDebtStatus == o.editDebtStatus && getDebtStatus == o.getDebtStatus && users == o.users &&
           paymentTypes == o.paymentTypes && clientDebt == o.clientDebt && offline == o.offline && note == o.note &&
           seller == o.seller && repaymentDate == o.repaymentDate;
}

// Copies note, seller and date out of the debt, so that a later load replacing clientDebt leaves
// the user's input alone. A date that does not parse leaves repaymentDate empty. The day is taken
// in local time: an instant of 22:00 UTC falls on the next day where the clock is three hours
// ahead.
DebtEditingState DebtEditingState::init(const ClientDebtEntity& debt, bool hasInternet) {
    DebtEditingState s;
    s.clientDebt = debt;
    s.offline = !hasInternet;
    s.note = debt.comment.value_or(QString());
    s.seller = debt.createdBy;
    if (const auto due = StringDateFormat::parseDateTime(debt.repaymentDate)) s.repaymentDate = due->toLocalTime().date();
    return s;
}

DebtEditingBloc::DebtEditingBloc(std::shared_ptr<ClientDebtRepository> repository, ClientDebtEntity debt, bool hasInternet,
                                 std::chrono::milliseconds confirmationWait)
    : Bloc(DebtEditingState::init(debt, hasInternet)), _repository(std::move(repository)), _wait(confirmationWait) {
    // A new load replaces one still running, so an older answer does not land after a newer one.
    on<LoadDebtForEditEvent>([this](LoadDebtForEditEvent, Emit emit) { return onLoad(std::move(emit)); }, EventMode::restartable);
    on<SetNewSellerToDebtEvent>([this](SetNewSellerToDebtEvent e) -> QCoro::Task<> {
        if (!state().sellerEditable()) co_return;
        auto next = state();
        // A seller without an id is stored as no seller.
        next.seller = e.seller && e.seller->id ? e.seller : std::nullopt;
        emit(std::move(next));
    });
    on<SetNewCommentToDebtEvent>([this](SetNewCommentToDebtEvent e) -> QCoro::Task<> {
        auto next = state();
        next.note = e.comment;
        emit(std::move(next));
        co_return;
    });
    on<SetRepaymentDateToDebtEvent>([this](SetRepaymentDateToDebtEvent e) -> QCoro::Task<> {
        auto next = state();
        next.repaymentDate = e.date;
        emit(std::move(next));
        co_return;
    });
    on<UpdateDebtTransactionPaymentEvent>([this](UpdateDebtTransactionPaymentEvent e) -> QCoro::Task<> {
        auto next = state();
        if (!next.clientDebt.transactions) co_return;
        for (auto& t : *next.clientDebt.transactions) {
            // A repayment without an id compares as an empty string. Only the first match is
            // changed.
            if (t.id.value_or(QString()) != e.transactionId) continue;
            // The check runs before the assignment, so one negative amount drops the whole list:
            // 50 and -5 leave the repayment's payments as they were.
            for (const auto& p : e.updatedPayments)
                if (p.amount && p.amount->toDouble() < 0) co_return;  // a minus is no payment
            t.payments = e.updatedPayments;
            break;
        }
        emit(std::move(next));
    });
    on<AddDebtTransactionPaymentTypeEvent>([this](AddDebtTransactionPaymentTypeEvent e) -> QCoro::Task<> {
        // Capturing the event by reference holds because changePayments calls the function before
        // it returns.
        changePayments(e.transactionId, [&](const ClientDebtTransactionEntity& t) { return std::optional(withPaymentType(t, e.type)); });
        co_return;
    });
    on<SetDebtTransactionPaymentAmountEvent>([this](SetDebtTransactionPaymentAmountEvent e) -> QCoro::Task<> {
        changePayments(e.transactionId, [&](const ClientDebtTransactionEntity& t) { return withPaymentAmount(t, e.index, e.amount); });
        co_return;
    });
    // A second press while a save is running is dropped, so the same edit is not sent twice.
    on<SaveDebtEvent>([this](SaveDebtEvent, Emit emit) { return onSave(std::move(emit)); }, EventMode::droppable);
}

void DebtEditingBloc::changePayments(
    const QString& transactionId,
    const std::function<std::optional<std::vector<ClientDebtPaymentEntity>>(const ClientDebtTransactionEntity&)>& change) {
    // Edits a copy and emits it only if something changed. A running save blocks the change
    // because saveOnline reads the payments from the state again after the confirmation; a change
    // let in between would be kept locally without having been sent.
    auto next = state();
    if (next.offline || !next.clientDebt.transactions || next.editDebtStatus == Progress::inProgress) return;
    for (auto& t : *next.clientDebt.transactions) {
        if (t.id.value_or(QString()) != transactionId) continue;
        auto payments = change(t);
        // No value means that the change was turned down; equal payments mean there is nothing to
        // redraw. Both end without an emit.
        if (!payments || *payments == t.payments) return;
        t.payments = std::move(*payments);
        emit(std::move(next));
        return;
    }
}

// The id is taken by value so that it lives in the coroutine's frame while the reading is awaited.
// Offline the result may be empty, and onLoad then keeps the debt already in the state.
QCoro::Task<std::optional<ClientDebtEntity>> DebtEditingBloc::freshCopy(bool offline, QString id) {
    if (offline) {
        auto reading = _repository->getDebtById(id);
        auto found = co_await reading;
        co_return found;
    }
    auto loading = _repository->getOnlineDebtDetails(id);
    auto loaded = co_await loading;
    co_return std::optional<ClientDebtEntity>(std::move(loaded));
}

QCoro::Task<> DebtEditingBloc::onLoad(Emit emit) {
    EditingLists lists;
    std::optional<ClientDebtEntity> loadedDebt;
    // Used on success and on failure alike. A list that could not be read leaves the one in the
    // state untouched.
    const auto applyLists = [&lists](DebtEditingState& s) {
        if (lists.users) s.users = *lists.users;
        if (lists.paymentTypes) s.paymentTypes = *lists.paymentTypes;
    };
    // The callbacks and loadForEditing hold references to lists and loadedDebt; these are locals
    // of this coroutine, which awaits the tracking to its end before it goes on.
    auto tracking = emit.track(
        &DebtEditingState::getDebtStatus, loadForEditing(lists, emit),
        [&](DebtEditingState& s, std::optional<ClientDebtEntity> debt) {
            applyLists(s);
            if (debt) s.clientDebt = *debt;
            loadedDebt = std::move(debt);
        },
        [&](DebtEditingState& s, const std::exception_ptr&) { applyLists(s); }, QStringLiteral("DebtEditingBloc error"));
    const bool loaded = co_await std::move(tracking);
    if (!loaded) {
        emit.effect(DebtEditFailed{QStringLiteral("DEBT_DETAILS_LOAD_FAILED")});
        co_return;
    }
    // Only a debt read online is written to the local copy. This happens after the load has been
    // reported as done, and a failed write produces no effect, so the user can edit regardless.
    if (!emit.state().offline && loadedDebt) {
        auto storing = valueOrNothing(_repository->updateCurrentDebt(*loadedDebt), QStringLiteral("DebtEditingBloc: local copy"));
        co_await emit.guard(std::move(storing));
    }
}

QCoro::Task<std::optional<ClientDebtEntity>> DebtEditingBloc::loadForEditing(EditingLists& lists, Emit emit) {
    // The failure is held in the attempt instead of being thrown here, so that the two list
    // readings below still run.
    auto reading = attempt(freshCopy(emit.state().offline, emit.state().clientDebt.id.value_or(QString())));
    Attempt<std::optional<ClientDebtEntity>> read = co_await emit.guard(std::move(reading));
    // The users and payment types are shown also when the debt itself cannot be read.
    auto usersReading = valueOrNothing(_repository->getCompanyUsers(), QStringLiteral("DebtEditingBloc: users"));
    lists.users = co_await emit.guard(std::move(usersReading));
    auto typesReading = valueOrNothing(_repository->getRepaymentTypes(), QStringLiteral("DebtEditingBloc: payment types"));
    lists.paymentTypes = co_await emit.guard(std::move(typesReading));
    // Thrown only now, when both lists have been filled for onLoad's failure callback. The value
    // may be read only after this check.
    if (read.failure) std::rethrow_exception(read.failure);
    co_return std::move(*read.value);
}

// One of the two callbacks fills its local before the await returns: edited on success, refusal on
// failure. That is why edited can be dereferenced once saved is true.
QCoro::Task<> DebtEditingBloc::onSave(Emit emit) {
    std::optional<ClientDebtEntity> edited;
    QString refusal;
    auto saving = emit.track(
        &DebtEditingState::editDebtStatus, emit.state().offline ? saveOffline(emit) : saveOnline(emit),
        [&edited](DebtEditingState&, ClientDebtEntity saved) { edited = std::move(saved); },
        [&refusal](DebtEditingState&, const std::exception_ptr& failure) { refusal = refusalOf(failure); },
        QStringLiteral("DebtEditingBloc error"));
    const bool saved = co_await std::move(saving);
    if (!saved) {
        emit.effect(DebtEditFailed{refusal});
        co_return;
    }
    emit.effect(DebtEdited{std::move(*edited)});
}

// Builds the update from a snapshot of the state, sends it, waits for the verdict and only then
// stores the debt locally. A refused or unconfirmed edit therefore leaves the local copy as it
// was, and the sheet's state keeps the input for another try.
QCoro::Task<ClientDebtEntity> DebtEditingBloc::saveOnline(Emit emit) {
    const auto s = emit.state();
    const auto& debt = s.clientDebt;
    UpdateClientDebtEntity update;
    update.amount = debt.amount;
    update.comment = s.note;
    update.customerId = debt.customer ? debt.customer->id.value_or(QString()) : QString();
    if (s.repaymentDate) update.repaymentDate = s.repaymentDate->toString(QStringLiteral("yyyy-MM-dd"));
    // A repayment is listed even when all its payments are dropped: payments of 0 and 0 give an
    // entry with its id and an empty list. With no transactions at all the field stays unset.
    if (debt.transactions) {
        std::vector<UpdatedTransactionEntity> list;
        for (const auto& t : *debt.transactions) {
            UpdatedTransactionEntity x;
            x.transactionId = t.id;
            for (const auto& p : t.payments) {
                if (moneyOf(p.amount).toDouble() == 0) continue;  // a payment brought to 0 is none
                x.payments.push_back({p.id.value_or(QString()), p.amount, p.paymentType ? p.paymentType->id : std::nullopt});
            }
            list.push_back(std::move(x));
        }
        update.transactions = std::move(list);
    }
    auto sending = _repository->updateDebt(debt.id.value_or(QString()), update);
    const DebtOperationEntity sent = co_await emit.guard(std::move(sending));
    // The message of the first answer is the key by which the later verdict is matched to this
    // edit. Sending alone does not count as saved.
    auto waiting = _repository->awaitDebtUpdate(sent.message.value_or(QString()), _wait);
    const DebtUpdateAnswer answer = co_await emit.guard(std::move(waiting));
    if (answer.verdict == DebtUpdateVerdict::noConfirmation) throw DebtEditRefused(QStringLiteral("DEBT_EDIT_NOT_CONFIRMED"));
    if (answer.verdict == DebtUpdateVerdict::refused)
        throw DebtEditRefused(answer.error.isEmpty() ? QStringLiteral("DEBT_EDIT_FAILED") : answer.error);
    // Note and date come from what was sent, not from the present state, since the user could type
    // on during the wait.
    ClientDebtEntity saved = emit.state().clientDebt;
    saved.comment = s.note;
    if (update.repaymentDate) saved.repaymentDate = update.repaymentDate;
    if (saved.transactions) {
        saved.transactions = withPaymentTotals(*saved.transactions);
        // The debt's paid amount follows from the new totals: repayments of 100 and 50 give 150.
        // Without transactions the old paid amount stands.
        Num paid(0);
        for (const auto& t : *saved.transactions) paid = addMoney(paid, moneyOf(t.amount));
        saved.paidAmount = paid;
    }
    auto storing = valueOrNothing(_repository->updateCurrentDebt(saved), QStringLiteral("DebtEditingBloc: confirmed edit"));
    // The edit is already confirmed at this point, so a failed local write does not turn it into a
    // failed save.
    co_await emit.guard(std::move(storing));
    co_return saved;
}

// Writes note, date and seller into the debt; the amounts stay, as changePayments does nothing
// offline. The order id goes along so that the sale can be changed with the debt.
QCoro::Task<ClientDebtEntity> DebtEditingBloc::saveOffline(Emit emit) {
    const auto s = emit.state();
    ClientDebtEntity edited = s.clientDebt;
    edited.comment = s.note;
    if (s.repaymentDate) edited.repaymentDate = s.repaymentDate->toString(QStringLiteral("yyyy-MM-dd"));
    edited.createdBy = s.seller;
    auto writing = _repository->updateDebtTransaction(edited, edited.orderId.value_or(QString()));
    const bool written = co_await emit.guard(std::move(writing));
    // A plain false is turned into an exception so that it takes the same path through refusalOf
    // as a thrown failure.
    if (!written) throw DebtEditRefused(QStringLiteral("DEBT_EDIT_FAILED"));
    co_return edited;
}

}  // namespace marvo::debts
