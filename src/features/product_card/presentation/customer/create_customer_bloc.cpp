#include "features/product_card/presentation/customer/create_customer_bloc.h"

#include <QUuid>

#include "core/async/attempt.h"
#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "features/product_card/domain/repositories/create_customer_repository.h"

namespace marvo::product_card {

CreateCustomerBloc::CreateCustomerBloc(std::shared_ptr<CreateCustomerRepository> repository, QString shopId)
    : Bloc(CreateCustomerState{}),
      _repository(std::move(repository)),
      _shopId(std::move(shopId)),
      _customerId(QUuid::createUuid().toString(QUuid::WithoutBraces)) {
    on<CreateCustomerSubmitted>([this](CreateCustomerSubmitted e, Emit emit) { return onSubmitted(std::move(e), std::move(emit)); },
                                EventMode::droppable);
    on<CreateCustomerFirstNameEdited>([this](CreateCustomerFirstNameEdited) -> QCoro::Task<> {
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
    auto busy = emit.state();
    busy.createStatus = CreateCustomerStatus::inProgress;
    emit(busy);
    auto creating = attempt(_repository->createCustomer(
        {_customerId, event.firstName, event.lastName, event.middleName, birthDate, event.gender, event.phoneNumber, _shopId}));
    const Attempt<QString> created = co_await emit.guard(std::move(creating));
    auto next = emit.state();
    if (created.failure) {
        QString message;
        try {
            std::rethrow_exception(created.failure);
        } catch (const LocalDuplicateCustomerException&) {
            message = l10n("CUSTOMER_WITH_PHONE_EXISTS");
        } catch (...) {
            message = ParseToErrorObject::errorMessage(created.failure);
        }
        // Back to the start, so the form can be sent again.
        next.createStatus = CreateCustomerStatus::initial;
        emit(next);
        emit.effect(CustomerRefusedEffect{message});
        co_return;
    }
    next.createStatus = CreateCustomerStatus::success;
    emit(next);
    CustomerEntity customer;
    customer.id = _customerId;
    customer.firstName = event.firstName;
    customer.lastName = event.lastName;
    customer.balance = Num(0);
    customer.phoneNumbers = std::vector<QString>{event.phoneNumber};
    emit.effect(CustomerCreatedEffect{customer});
}

}  // namespace marvo::product_card
