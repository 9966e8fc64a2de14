#pragma once

#include <QString>

#include <memory>
#include <variant>

#include "core/presentation/bloc.h"
#include "shared/domain/customer_entity.h"

namespace marvo::product_card {

class CreateCustomerRepository;

enum class CreateCustomerStatus { initial, inProgress, success, failure };

struct CreateCustomerState {
    CreateCustomerStatus createStatus = CreateCustomerStatus::initial;
    bool firstNameError = false;
    bool phoneError = false;
    // Birthday parts were typed that make no real date (31.02, a year alone): nothing is sent.
    bool birthDateError = false;
    bool operator==(const CreateCustomerState&) const = default;
};

// The customer is stored: the form closes with them.
struct CustomerCreatedEffect {
    CustomerEntity customer;
};
// The customer was not stored: the form shows why and stays open with its values.
struct CustomerRefusedEffect {
    QString message;
};
using CreateCustomerEffect = std::variant<CustomerCreatedEffect, CustomerRefusedEffect>;

// "Add" pressed with the form's values as entered (the birthday's day, month and year as typed);
// the phone is empty until it fills its mask.
struct CreateCustomerSubmitted {
    QString firstName;
    QString lastName;
    QString middleName;
    QString birthDay;
    QString birthMonth;
    QString birthYear;
    QString gender;
    QString phoneNumber;
};
struct CreateCustomerFirstNameEdited {};
struct CreateCustomerPhoneEdited {};
struct CreateCustomerBirthdayEdited {};

// The customer form's controller: checks the two required values and that a birthday, when one
// is typed, is a real date, writes the customer and tells
// the form to close with them or to show the refusal. Every attempt of one form uses the same new
// customer id, so a retry after a refusal never makes a second customer.
class CreateCustomerBloc : public Bloc<CreateCustomerState, CreateCustomerEffect> {
public:
    CreateCustomerBloc(std::shared_ptr<CreateCustomerRepository> repository, QString shopId);
    [[nodiscard]] const QString& customerId() const { return _customerId; }

private:
    QCoro::Task<> onSubmitted(CreateCustomerSubmitted event, Emit emit);

    std::shared_ptr<CreateCustomerRepository> _repository;
    QString _shopId;
    QString _customerId;
};

}  // namespace marvo::product_card
