#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <stdexcept>

namespace marvo::product_card {

// A customer as the form registers them; `birthDate` is "yyyy-MM-dd" or empty, `gender` "male",
// "female" or empty.
struct NewCustomer {
    QString id;
    QString firstName;
    QString lastName;
    QString middleName;
    QString birthDate;
    QString gender;
    QString phoneNumber;
    QString shopId;
    bool operator==(const NewCustomer&) const = default;
};

// Another stored customer already has the phone number.
class LocalDuplicateCustomerException : public std::runtime_error {
public:
    explicit LocalDuplicateCustomerException(QString existingCustomerId)
        : std::runtime_error("LocalDuplicateCustomerException: the phone number already belongs to " +
                             existingCustomerId.toStdString()),
          _existing(std::move(existingCustomerId)) {}
    [[nodiscard]] const QString& existingCustomerId() const { return _existing; }

private:
    QString _existing;
};

// Registers customers at the till: stored at once and queued for the back office.
class CreateCustomerRepository {
public:
    virtual ~CreateCustomerRepository() = default;
    // The customer's id. Throws LocalDuplicateCustomerException, or DbException when the write fails.
    virtual QCoro::Task<QString> createCustomer(NewCustomer customer) = 0;
};

// The birthday as the form's three parts give it: "yyyy-MM-dd" of a real calendar date, otherwise
// empty (a day 31 of February, a missing part, anything that is no whole number).
[[nodiscard]] QString composeBirthDate(const QString& day, const QString& month, const QString& year);

}  // namespace marvo::product_card
