/*
 * Checks a submitted customer form, stores the customer through the repository and answers with
 * one effect: the stored customer or the text of a refusal. The marks on wrong inputs live in the
 * state; a submit sets all three at once, and an edit takes away only the mark of its own input.
 * The customer id is drawn once, in the constructor, so repeated submits of one form carry the
 * same id.
 */
#include "features/product_card/presentation/customer/create_customer_bloc.h"

#include <QUuid>

#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "features/product_card/domain/repositories/create_customer_repository.h"

namespace marvo::product_card {

namespace {

// Rethrows the stored exception only to learn its type: a duplicate customer gets its own text,
// any other error falls through to the general message.
QString refusalOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const LocalDuplicateCustomerException&) {
        return l10n("CUSTOMER_WITH_PHONE_EXISTS");
    } catch (...) {
    }
    return ParseToErrorObject::errorMessage(error);
}

}  // namespace

CreateCustomerBloc::CreateCustomerBloc(std::shared_ptr<CreateCustomerRepository> repository, QString shopId)
    : Bloc(CreateCustomerState{}),
      _repository(std::move(repository)),
      _shopId(std::move(shopId)),
      _customerId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    // A submit that arrives while another is still being handled is dropped, so a double press
    // cannot start two writes.
    on<CreateCustomerSubmitted>([this](CreateCustomerSubmitted e, Emit emit) { return onSubmitted(std::move(e), std::move(emit)); },
                                EventMode::droppable);
    on<CreateCustomerFirstNameEdited>([this](CreateCustomerFirstNameEdited) -> QCoro::Task<> {
        // An input without a mark emits nothing, so ordinary typing does not change the state.
        if (!state().firstNameError) co_return;
        auto next = state();
        next.firstNameError = false;
        emit(next);
    });
    on<CreateCustomerPhoneEdited>([this](CreateCustomerPhoneEdited) -> QCoro::Task<> {
        if (!state().phoneError) co_return;
        auto next = state();
        next.phoneError = false;
        emit(next);
    });
    on<CreateCustomerBirthdayEdited>([this](CreateCustomerBirthdayEdited) -> QCoro::Task<> {
        if (!state().birthDateError) co_return;
        auto next = state();
        next.birthDateError = false;
        emit(next);
    });
}

QCoro::Task<> CreateCustomerBloc::onSubmitted(CreateCustomerSubmitted event, Emit emit) {
    const bool noName = event.firstName.trimmed().isEmpty();
    const bool noPhone = event.phoneNumber.isEmpty();
    // A birthday typed is kept only as a real date: one that is none is never dropped unseen.
    const QString birthDate = composeBirthDate(event.birthDay, event.birthMonth, event.birthYear);
    // Spaces alone count as untyped. Parts 31, 02 and 2024 are typed but compose to no date, so
    // noDate is set; three empty parts also give an empty date, but no error.
    const bool birthdayTyped = !(event.birthDay + event.birthMonth + event.birthYear).trimmed().isEmpty();
    const bool noDate = birthdayTyped && birthDate.isEmpty();
    if (noName || noPhone || noDate) {
        auto next = emit.state();
        next.firstNameError = noName;
        next.phoneError = noPhone;
        next.birthDateError = noDate;
        emit(next);
        co_return;
    }
    // Written by reference from the error callback below and read only after the await, when
    // `created` is false.
    QString refusal;
    // A refused customer goes back to the start, so that the form can be sent again.
    auto creating = emit.track(
        trackSteps(&CreateCustomerState::createStatus).failingTo(CreateCustomerStatus::initial),
        _repository->createCustomer(
            {_customerId, event.firstName, event.lastName, event.middleName, birthDate, event.gender, event.phoneNumber, _shopId}),
        {}, [&refusal](CreateCustomerState&, const std::exception_ptr& error) { refusal = refusalOf(error); },
        QStringLiteral("CreateCustomerBloc: create"));
    const bool created = co_await std::move(creating);
    if (!created) {
        emit.effect(CustomerRefusedEffect{refusal});
        co_return;
    }
    // Put together from the submitted values, not read back: middle name, birthday and gender are
    // stored but are not set here.
    CustomerEntity customer;
    customer.id = _customerId;
    customer.firstName = event.firstName;
    customer.lastName = event.lastName;
    customer.balance = Num(0);
    customer.phoneNumbers = std::vector<QString>{event.phoneNumber};
    emit.effect(CustomerCreatedEffect{customer});
}

}  // namespace marvo::product_card
