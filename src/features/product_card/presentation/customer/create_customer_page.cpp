/*
 * Builds the customer form in a side sheet, turns edits and the "Add" button into events for the
 * bloc, and draws the bloc's state back as marks, messages and a loading button. The chosen gender
 * and the reported phone number are kept in the page, while the other values are read from their
 * fields when "Add" is pressed. A stored customer is put into a shared result slot before the
 * sheet closes, and the function that opened the sheet reads that slot afterwards. A refusal only
 * shows a notice, so the typed values stay.
 */
#include "features/product_card/presentation/customer/create_customer_page.h"

#include <QDate>
#include <QLabel>
#include <QLineEdit>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "features/product_card/domain/repositories/create_customer_repository.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::product_card {

namespace {

constexpr int fieldWidth = 304;

// An empty `initial` leaves `initialValue` unset, so the field starts with its own default.
CustomTextField* textField(const char* label, const char* hint, bool required, std::function<void(const QString&)> onChanged,
                           QString initial = {}) {
    CustomTextField::Params p;
    p.label = l10n(label);
    p.hintText = l10n(hint);
    p.isRequired = required;
    p.onChanged = std::move(onChanged);
    if (!initial.isEmpty()) p.initialValue = initial;
    return new CustomTextField(p);
}

QWidget* labelled(const char* label, QWidget* content) {
    return layout::Column{styledText(l10n(label), TextStyle::body, Tone::strong), content}.spacing(Space::s).widget();
}

// What a marked value lacks, shown under it while it is marked.
QLabel* messageLabel(const char* key) {
    QLabel* message = styledText(l10n(key), TextStyle::bodySmall, Tone::danger);
    message->setWordWrap(true);
    message->hide();
    return message;
}

}  // namespace

// The limits are functions because the year's limit is the current year and is asked again at each
// edit, so a form left open over New Year accepts the new one. The day is capped at 31 whatever
// the month is: 31 and 02 pass here and are only found wrong when the date is composed.
BirthdaySection::BirthdaySection(std::function<void()> onEdited, QWidget* parent) : QWidget(parent), _onEdited(std::move(onEdited)) {
    _day = part("CREATE_CUSTOMER_DAY_HINT", 2, 72, [] { return 31; });
    _month = part("CREATE_CUSTOMER_MONTH_HINT", 2, 72, [] { return 12; });
    _year = part("CREATE_CUSTOMER_YEAR_HINT", 4, 144, [] { return QDate::currentDate().year(); });
    layout::Row{_day, _month, _year, layout::stretch}.spacing(Space::s).attachTo(this);
}

// Builds a digits-only field and caps what is typed at `limit`. In the month field 13 becomes 12,
// with a notice that names 12. Only the upper end is checked: 0 or a year of two digits stays as
// typed and is left to the date check on submit.
CustomTextField* BirthdaySection::part(const char* hint, int maxLength, int width, std::function<int()> limit) {
    CustomTextField::Params p;
    p.hintText = l10n(hint);
    p.maxLength = maxLength;
    p.inputFormatters = {FilteringTextInputFormatter::digitsOnly()};
    p.textAlign = Qt::AlignCenter;
    auto* field = new CustomTextField(p);
    field->setFixedWidth(width);
    // A QPointer turns null when the field is destroyed. It is tested after `_onEdited`, because
    // that callback runs outside code before the field is written to.
    QPointer<CustomTextField> weak(field);
    // QLineEdit emits textEdited for the user's typing and not for its own setText, so text set by
    // the program does not count as an edit.
    QObject::connect(field->lineEdit(), &QLineEdit::textEdited, field, [this, weak, limit](const QString& text) {
        if (_onEdited) _onEdited();
        if (!weak || text.trimmed().isEmpty()) return;
        const int max = limit();
        if (text.toInt() <= max) return;
        weak->setText(QString::number(max));
        AppFlashBar::show(this, Localization::text(QStringLiteral("CREATE_CUSTOMER_NUMBER_TOO_LARGE"),
                                                   {{QStringLiteral("max"), QString::number(max)}}),
                          FlashBarType::error);
    });
    return field;
}

// Composes the date with the same function the bloc uses on submit, so both agree on what a real
// date is.
QString BirthdaySection::birthDate() const {
    return composeBirthDate(_day->lineEdit()->text(), _month->lineEdit()->text(), _year->lineEdit()->text());
}

void BirthdaySection::setHasError(bool hasError) {
    for (auto* part : {_day, _month, _year}) part->setHasError(hasError);
}

CreateCustomerPage::CreateCustomerPage(std::shared_ptr<CreateCustomerBloc> bloc, Params params, QWidget* parent)
    : Page(std::move(bloc), parent), _p(std::move(params)) {
    setObjectName(QStringLiteral("CreateCustomerPage"));
    CircularButton::Params back;
    back.onTap = [this] { closeSheet(); };
    _add = button(l10n("CREATE_CUSTOMER_ADD"), ButtonKind::primary, [this] { submit(); }, {.width = 196, .height = 48});
    _add->setObjectName(QStringLiteral("createCustomerAdd"));

    _firstName = textField("CREATE_CUSTOMER_FIRST_NAME", "CREATE_CUSTOMER_FIRST_NAME_HINT", true,
                           [this](const QString&) { controller().add(CreateCustomerFirstNameEdited{}); }, _p.firstName);
    // The last and the middle name get no edit callback, because no state flag marks them and
    // there is nothing to clear.
    _lastName = textField("CREATE_CUSTOMER_LAST_NAME", "CREATE_CUSTOMER_LAST_NAME_HINT", false, {});
    _middleName = textField("CREATE_CUSTOMER_MIDDLE_NAME", "CREATE_CUSTOMER_MIDDLE_NAME_HINT", false, {});
    _birthday = new BirthdaySection([this] { controller().add(CreateCustomerBirthdayEdited{}); });
    _firstNameMessage = messageLabel("CREATE_CUSTOMER_FIRST_NAME_REQUIRED");
    _firstNameMessage->setObjectName(QStringLiteral("createCustomerFirstNameMessage"));
    _phoneMessage = messageLabel("CREATE_CUSTOMER_PHONE_REQUIRED");
    _phoneMessage->setObjectName(QStringLiteral("createCustomerPhoneMessage"));
    // The fixed width makes the text wrap under the phone field instead of widening the row.
    _phoneMessage->setFixedWidth(fieldWidth);
    _birthdayMessage = messageLabel("CREATE_CUSTOMER_BIRTHDAY_INVALID");
    _birthdayMessage->setObjectName(QStringLiteral("createCustomerBirthdayMessage"));
    _birthdayMessage->setFixedWidth(fieldWidth);

    _male = button(l10n("CREATE_CUSTOMER_GENDER_MALE"), ButtonKind::secondary, [this] { chooseGender(QStringLiteral("male")); });
    _female = button(l10n("CREATE_CUSTOMER_GENDER_FEMALE"), ButtonKind::secondary, [this] { chooseGender(QStringLiteral("female")); });
    auto* gender = layout::Row{layout::Cell{_male, 1}, layout::Cell{_female, 1}}.spacing(Space::s).widget();
    gender->setFixedWidth(fieldWidth);

    CustomMultiPhoneField::Params phone;
    if (!_p.country.isEmpty()) phone.initialCountry = _p.country;
    // submit() sends this reported number and not the text of the line edit, so a number that does
    // not yet fill its mask goes out empty and is marked as lacking.
    phone.onChanged = [this](const QString& number) {
        _phoneNumber = number;
        controller().add(CreateCustomerPhoneEdited{});
    };
    _phone = new CustomMultiPhoneField(phone);
    _phone->setFixedWidth(fieldWidth);
    // Any keystroke in the phone field clears its red frame, also while the number is incomplete.
    QObject::connect(_phone->field()->lineEdit(), &QLineEdit::textEdited, this,
                     [this](const QString&) { controller().add(CreateCustomerPhoneEdited{}); });

    // Each name column ends in a stretch, so the three fields stay aligned at the top when the
    // message appears under the first name and makes its column taller.
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("CREATE_CUSTOMER_TITLE"), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch, _add}
            .spacing(Space::m),
        layout::Row{layout::Cell{layout::Column{_firstName, _firstNameMessage, layout::stretch}.spacing(Space::xs).widget(), 1},
                    layout::Cell{layout::Column{_lastName, layout::stretch}.widget(), 1},
                    layout::Cell{layout::Column{_middleName, layout::stretch}.widget(), 1}}
            .spacing(Space::l),
        layout::Row{labelled("CREATE_CUSTOMER_BIRTHDAY", layout::Column{_birthday, _birthdayMessage}.spacing(Space::xs).widget()),
                    layout::stretch, layout::Column{labelled("CREATE_CUSTOMER_GENDER", gender), layout::stretch}.widget()}
            .spacing(Space::l),
        layout::Row{labelled("CREATE_CUSTOMER_PHONE", layout::Column{_phone, _phoneMessage}.spacing(Space::xs).widget()), layout::stretch},
        layout::stretch,
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    // Comes last because render() dereferences the fields, the messages and the button created
    // above; they must exist before a state is drawn.
    start();
}

// The bloc is closed together with the page, so each opening of the form needs a bloc of its own,
// which also brings a new customer id.
CreateCustomerPage::~CreateCustomerPage() { controller().close(); }

// Sets each mark and message from the state in both directions, so a flag that turns false clears
// its frame and hides its text without further code.
void CreateCustomerPage::render(const CreateCustomerState& state) {
    _firstName->setHasError(state.firstNameError);
    _phone->setHasError(state.phoneError);
    _birthday->setHasError(state.birthDateError);
    _firstNameMessage->setVisible(state.firstNameError);
    _phoneMessage->setVisible(state.phoneError);
    _birthdayMessage->setVisible(state.birthDateError);
    // The current params are read, changed and set back, so that the label, size and callback
    // given in the constructor are kept.
    auto params = _add->params();
    params.isLoading = state.createStatus == CreateCustomerStatus::inProgress;
    _add->setParams(params);
}

void CreateCustomerPage::onEffect(const CreateCustomerEffect& effect) {
    if (const auto* created = std::get_if<CustomerCreatedEffect>(&effect)) {
        // The slot must be filled before the sheet closes, since closing lets
        // showCreateCustomerPage go on and read it. Leaving by the back button closes the sheet
        // without touching the slot.
        if (_p.result) *_p.result = created->customer;
        closeSheet();
    } else if (const auto* refused = std::get_if<CustomerRefusedEffect>(&effect)) {
        AppFlashBar::show(this, refused->message, FlashBarType::error);
    }
}

// Sends the texts as typed; checking is left to the bloc. The order must follow the members of
// CreateCustomerSubmitted: all eight are QString, so two swapped values would still compile.
void CreateCustomerPage::submit() {
    controller().add(CreateCustomerSubmitted{_firstName->lineEdit()->text(), _lastName->lineEdit()->text(),
                                             _middleName->lineEdit()->text(), _birthday->dayField()->lineEdit()->text(),
                                             _birthday->monthField()->lineEdit()->text(), _birthday->yearField()->lineEdit()->text(),
                                             _gender, _phoneNumber});
}

// Works like a pair of radio buttons: the chosen one is drawn as primary, the other as secondary.
// Before the first choice `_gender` is empty and is sent that way; a choice can be switched but
// not taken back. The values here must equal those passed by the button callbacks, or no button
// would be highlighted.
void CreateCustomerPage::chooseGender(const QString& gender) {
    _gender = gender;
    for (auto [b, value] : {std::pair{_male, QStringLiteral("male")}, std::pair{_female, QStringLiteral("female")}}) {
        auto params = b->params();
        applyButtonKind(params, value == gender ? ButtonKind::primary : ButtonKind::secondary);
        b->setParams(params);
    }
}

// Does nothing when the page is not shown inside a sheet.
void CreateCustomerPage::closeSheet() {
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

// Suspends until the sheet has closed and then returns what the page left in the slot, which is
// nothing if no customer was created.
QCoro::Task<std::optional<CustomerEntity>> showCreateCustomerPage(QWidget* context, std::shared_ptr<CreateCustomerBloc> bloc,
                                                                  CreateCustomerPage::Params params) {
    // The slot has to exist before the page is built, because the page writes only to a slot it
    // was given. A caller may bring its own.
    if (!params.result) params.result = std::make_shared<std::optional<CustomerEntity>>();
    // Taken before `params` is moved into the page; this shared pointer also keeps the slot alive
    // if the page is gone by the time the sheet has closed.
    auto result = params.result;
    ModalSheetOptions options;
    options.side = Side::right;
    // With the default of 1040, a window 900 wide gives a sheet of 900 and a window 1600 wide
    // gives 1040.
    options.width = std::min(params.sheetWidth, context->window()->width());
    options.height = context->window()->height();
    options.radius = 0;
    auto* page = new CreateCustomerPage(std::move(bloc), std::move(params));
    auto shown = showModalSheet(context, page, options);
    (void)co_await std::move(shown);
    std::optional<CustomerEntity> created = *result;  // a copy: the caller may still hold `result`
    co_return created;
}

}  // namespace marvo::product_card
