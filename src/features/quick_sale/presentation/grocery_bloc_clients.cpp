/*
 * Attaches customers to cheques, loads the payment types and keeps the note and the wholesale
 * switch. Handlers that wait for a lookup or a store copy the state again afterwards, so changes
 * made meanwhile survive. Customer and note changes go through applyChequeChange on the active
 * cheque and do nothing when there is none. The quick-payment list is derived from the full list
 * on loading, and the selected payment index counts positions in that derived list.
 */
#include "core/async/attempt.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/logging/log.h"
#include "features/quick_sale/presentation/grocery_bloc.h"
#include "shared/domain/payment_type_ids.h"

namespace marvo {

namespace {

// Never offered for quick payment.
bool excluded(const std::optional<QString>& type) {
    // A type without an id equals neither constant, so it is not excluded here; the flags then
    // decide about it.
    return type == QLatin1String(kHiddenSystemPaymentTypeA) || type == QLatin1String(kHiddenSystemPaymentTypeB);
}
bool card(const std::optional<QString>& type) {
    return type == u"a0ed9cff-9576-432f-849b-7bbcc2fed641" || type == u"f0ed9cff-9576-432f-849b-7bbcc2fed646";
}

// Keeps the order of the given types, since the selected index refers to positions in the result.
// From an active cash type, an inactive card type and another active type that is neither, the
// cash type alone remains, at position 0.
std::vector<PaymentTypeEntity> quickPaymentTypes(const std::vector<PaymentTypeEntity>& types) {
    std::vector<PaymentTypeEntity> out;
    for (const auto& t : types) {
        // Missing flags lean opposite ways: a type with no active flag counts as inactive, while
        // one with no hiding flag counts as visible.
        if (excluded(t.paymentTypeId) || t.dontShowInMakePayment.value_or(false) || !t.isActive.value_or(false)) continue;
        if (t.isCashPaymentType.value_or(false) || card(t.paymentTypeId)) out.push_back(t);
    }
    return out;
}

}  // namespace

void GroceryBloc::registerClientHandlers() {
    on<GrocerySearchClientEvent>(
        [this](GrocerySearchClientEvent e, Emit emit) -> QCoro::Task<> {
            const Running running(_running);
            auto next = emit.state();
            // An emptied field clears the list without a lookup.
            if (e.query.isEmpty()) {
                next.clientSearchResults.clear();
                next.clientSearchStatus = GroceryRequestStatus::initial;
                emit(std::move(next));
                co_return;
            }
            // A failed search clears the old customers, unlike the category search, which keeps
            // its earlier results.
            auto searching = emit.track(
                &GroceryState::clientSearchStatus, _lookups.searchClients(e.query),
                [](GroceryState& s, std::vector<CustomerEntity> found) { s.clientSearchResults = std::move(found); },
                [](GroceryState& s, const std::exception_ptr&) { s.clientSearchResults.clear(); },
                QStringLiteral("GroceryBloc: client search"));
            co_await std::move(searching);
        },
        EventMode::restartable);
    // A submitted search looks for one certain customer and leaves the result list and its status
    // untouched.
    on<GrocerySubmitClientSearchEvent>([this](GrocerySubmitClientSearchEvent e, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
        auto searching = attempt(_lookups.searchClients(e.query));
        const Attempt<std::vector<CustomerEntity>> found = co_await emit.guard(std::move(searching));
        if (found.failure) {
            Log::e(QStringLiteral("GroceryBloc: client search failed"), found.failure);
            co_return;
        }
        // Exactly one match is announced as an effect. With none or several there is no single
        // customer to take, so nothing is emitted.
        if (found.value->size() == 1) emit.effect(GroceryClientFound{found.value->front()});
    });
    // Shared by adding and removing a customer. The cheque pointer refers into the current state,
    // so it is used before the emit that replaces that state.
    auto setClient = [](const Emit& emit, const CustomerEntity& client) {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque) return;
        auto next = emit.state();
        ChequeChange change;
        change.customer = client;
        next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
        // The line selection returns to the first line whenever the customer changes.
        next.selectedItemIndex = 0;
        emit(std::move(next));
    };
    on<GroceryAddClientEvent>([setClient](GroceryAddClientEvent e, Emit emit) -> QCoro::Task<> {
        setClient(emit, e.client);
        co_return;
    });
    on<GroceryRemoveClientEvent>([setClient](GroceryRemoveClientEvent e, Emit emit) -> QCoro::Task<> {
        const auto index = emit.state().chequeIndexOf(e.chequeId);
        // A removal counts for the active cheque alone, because setClient writes there. If the
        // named cheque is at index 2 while index 0 is active, the request is dropped instead of
        // clearing the wrong customer.
        if (!index || static_cast<int>(*index) != emit.state().activeChequeIndex) co_return;
        setClient(emit, CustomerEntity{});
    });

}

// Payment types, the note and the wholesale switch.
void GroceryBloc::registerPaymentHandlers() {
    on<GroceryGetPaymentTypesEvent>([this](GroceryGetPaymentTypesEvent e, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
        auto loading = attempt(_lookups.paymentTypes(e.cashboxId));
        const Attempt<std::vector<PaymentTypeEntity>> types = co_await emit.guard(std::move(loading));
        if (types.failure) {
            Log::e(QStringLiteral("GroceryBloc: loading the payment types failed"), types.failure);
            // The lists loaded earlier stay in the state, so a failed reload does not take away
            // the payment types already shown.
            _raise(emit, GroceryError::paymentTypesCannotFetch);
            co_return;
        }
        auto next = emit.state();
        next.paymentTypes = *types.value;
        next.optionalPaymentTypes = quickPaymentTypes(*types.value);
        // The quick-payment list has just been rebuilt, so an older index could point at a
        // different type or past the end.
        next.selectedPaymentIndex = 0;
        emit(std::move(next));
    });
    on<GrocerySelectPaymentTypeEvent>([](GrocerySelectPaymentTypeEvent e, Emit emit) -> QCoro::Task<> {
        // The chosen position of the quick-payment list; one outside it changes nothing.
        if (e.index < 0 || e.index >= static_cast<int>(emit.state().optionalPaymentTypes.size())) {
            Log::w(QStringLiteral("GroceryBloc: no payment type at %1 to choose").arg(e.index));
            co_return;
        }
        auto next = emit.state();
        next.selectedPaymentIndex = e.index;
        emit(std::move(next));
    });
    on<GrocerySaveNoteEvent>([](GrocerySaveNoteEvent e, Emit emit) -> QCoro::Task<> {
        const auto* cheque = emit.state().activeCheque();
        if (!cheque) co_return;
        auto next = emit.state();
        ChequeChange change;
        change.note = e.note;
        next.cheques[static_cast<std::size_t>(next.activeChequeIndex)] = applyChequeChange(*cheque, std::move(change));
        emit(std::move(next));
    });
    on<GroceryWholeSaleToggleEvent>([this](GroceryWholeSaleToggleEvent, Emit emit) -> QCoro::Task<> {
        const Running running(_running);
        // The new value is fixed before the await and used for both the store and the state, so
        // the two receive the same value.
        const bool wholesale = !emit.state().wholeSaleEnabled;
        auto storing = attempt(_settings.setBool(QStringLiteral("wholesale"), wholesale));
        const Attempt<void> stored = co_await emit.guard(std::move(storing));
        // The switch moves in the state only after the setting is stored; on failure it stays
        // where it was.
        if (stored.failure) {
            Log::e(QStringLiteral("GroceryBloc: storing the wholesale setting failed"), stored.failure);
            co_return;
        }
        auto next = emit.state();
        next.wholeSaleEnabled = wholesale;
        emit(std::move(next));
    });
}

}  // namespace marvo
