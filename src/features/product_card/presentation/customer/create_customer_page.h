#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

#include "core/presentation/page.h"
#include "features/product_card/presentation/customer/create_customer_bloc.h"
#include "shared/domain/customer_entity.h"

class QLabel;

namespace marvo {
class CustomButton;
class CustomMultiPhoneField;
class CustomTextField;
}  // namespace marvo

namespace marvo::product_card {

class BirthdaySection;

// The customer form in a side sheet: name, birthday, gender and phone; "Add" registers the
// customer and the sheet closes with them.
class CreateCustomerPage : public Page<CreateCustomerBloc> {
    Q_OBJECT
public:
    struct Params {
        QString shopId;
        QString firstName;       // typed in the sale's customer search, if any
        QString country;         // the phone field's first country
        std::shared_ptr<std::optional<CustomerEntity>> result;  // set when the customer was created
        int sheetWidth = 1040;   // the side sheet's width; never wider than the window
    };
    CreateCustomerPage(std::shared_ptr<CreateCustomerBloc> bloc, Params params, QWidget* parent = nullptr);
    ~CreateCustomerPage() override;

    [[nodiscard]] CustomTextField* firstNameField() const { return _firstName; }
    [[nodiscard]] CustomTextField* lastNameField() const { return _lastName; }
    [[nodiscard]] CustomTextField* middleNameField() const { return _middleName; }
    [[nodiscard]] CustomMultiPhoneField* phoneField() const { return _phone; }
    [[nodiscard]] BirthdaySection* birthday() const { return _birthday; }
    [[nodiscard]] CustomButton* addButton() const { return _add; }
    [[nodiscard]] CustomButton* maleButton() const { return _male; }
    [[nodiscard]] CustomButton* femaleButton() const { return _female; }
    // What each marked value lacks, under it.
    [[nodiscard]] QLabel* firstNameMessage() const { return _firstNameMessage; }
    [[nodiscard]] QLabel* phoneMessage() const { return _phoneMessage; }
    [[nodiscard]] QLabel* birthdayMessage() const { return _birthdayMessage; }

protected:
    void render(const CreateCustomerState& state) override;
    void onEffect(const CreateCustomerEffect& effect) override;

private:
    void submit();
    void chooseGender(const QString& gender);
    void closeSheet();

    Params _p;
    QString _gender;
    QString _phoneNumber;
    CustomTextField* _firstName = nullptr;
    CustomTextField* _lastName = nullptr;
    CustomTextField* _middleName = nullptr;
    BirthdaySection* _birthday = nullptr;
    CustomMultiPhoneField* _phone = nullptr;
    CustomButton* _add = nullptr;
    CustomButton* _male = nullptr;
    CustomButton* _female = nullptr;
    QLabel* _firstNameMessage = nullptr;
    QLabel* _phoneMessage = nullptr;
    QLabel* _birthdayMessage = nullptr;
};

// Day, month and year fields; a part above its limit is clamped to it with a notice.
class BirthdaySection : public QWidget {
    Q_OBJECT
public:
    // `onEdited`: told after every edit of a part.
    explicit BirthdaySection(std::function<void()> onEdited = {}, QWidget* parent = nullptr);
    [[nodiscard]] CustomTextField* dayField() const { return _day; }
    [[nodiscard]] CustomTextField* monthField() const { return _month; }
    [[nodiscard]] CustomTextField* yearField() const { return _year; }
    // "yyyy-MM-dd" of a real date, empty otherwise.
    [[nodiscard]] QString birthDate() const;
    void setHasError(bool hasError);

private:
    CustomTextField* part(const char* hint, int maxLength, int width, std::function<int()> limit);
    CustomTextField* _day = nullptr;
    CustomTextField* _month = nullptr;
    CustomTextField* _year = nullptr;
    std::function<void()> _onEdited;
};

// Opens the form from the right over `context`'s window; the created customer, or nothing.
QCoro::Task<std::optional<CustomerEntity>> showCreateCustomerPage(QWidget* context, std::shared_ptr<CreateCustomerBloc> bloc,
                                                                  CreateCustomerPage::Params params);

}  // namespace marvo::product_card
