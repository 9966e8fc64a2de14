/*
 * Tests customer registration from the birthday function alone, through the repository over a test
 * database, up to the form driven by clicks and keystrokes. FormWindow joins repository, bloc and
 * page over one CardFixture; a test acts on the page, waits for the asynchronous work with settle
 * or waitUntil, then reads the bloc's state, the messages on the page and the stored rows. One
 * test reaches the form from the sale page instead, and the last one saves pictures of it. The
 * form runs as a detached coroutine, so its window has to stay alive until that has ended.
 */
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>

#include "../sale_screen/sale_screen_fixture.h"
#include "core/async/detached.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/di/service_locator.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/product_card/data/create_customer_repository_impl.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/product_card/presentation/customer/create_customer_page.h"
#include "product_card_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo::test::customer_form_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// Sends a real left click to the middle of the widget, so a disabled button would not react. A
// null widget fails the test but leaves only this function, since ASSERT returns from the function
// it stands in; the caller carries on.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    // The deleter does nothing, so dropping the last copy does not free the object. Its real owner
    // has to outlive every use made through the pointer.
    return std::shared_ptr<T>(&object, [](T*) {});
}

TEST(CustomerBirthday, aBirthdayIsARealDateWrittenInFullOrNothing) {
    // 29 February passes in 2024, a leap year, and fails in 2023. A missing day or month, a year
    // of 0 and a day that is not a whole number all give an empty text, while 5, 3, 1990 is padded
    // to "1990-03-05".
    const std::vector<std::tuple<const char*, const char*, const char*, const char*>> cases{
        {"5", "3", "1990", "1990-03-05"}, {"31", "12", "2001", "2001-12-31"}, {"29", "2", "2024", "2024-02-29"},
        {"31", "2", "1990", ""},          {"29", "2", "2023", ""},            {"", "", "1990", ""},
        {"12", "", "1990", ""},           {"1", "1", "0", ""},                {"1.5", "1", "1990", ""},
    };
    for (const auto& [day, month, year, expected] : cases)
        EXPECT_EQ(composeBirthDate(s(day), s(month), s(year)), s(expected)) << day << "." << month << "." << year;
}

// The customer is stored with its queued creation; a phone number another customer has (written
// with other blanks and signs) is refused and nothing is written.
TEST(CustomerRepository, storesTheCustomerAndRefusesAPhoneNumberAnotherCustomerHas) {
    CardFixture f;
    f.addShops({aShop(s("S1"), s("Main shop"))});
    // A fixed clock lets createdAt be compared to the second.
    CreateCustomerRepositoryImpl repo(*f.t.db, f.intents, *f.storage, [] { return QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7)); });
    // The first name carries a trailing blank and the gender is in lower case: the checks below
    // expect the blank kept as given and the gender stored in capitals.
    const QString id = runSync(repo.createCustomer(
        {s("cust-1"), s("Zarina "), s("Karimova"), QString(), s("1990-03-05"), s("female"), s("998901234567"), s("S1")}));
    EXPECT_EQ(id, s("cust-1"));
    const auto stored = runSync(f.t.db->dao<CustomerDao>().get(s("cust-1")));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->firstName, s("Zarina "));
    EXPECT_EQ(stored->gender, s("FEMALE"));
    EXPECT_EQ(stored->dateOfBirth, s("1990-03-05"));
    // The call names no company and only the id of the shop, so the company id and the shop's name
    // are filled in on the way to the row.
    EXPECT_EQ(stored->companyId, s("C1"));
    EXPECT_EQ(stored->createdAt, s("2026-12-18 09:05:07"));
    ASSERT_TRUE(stored->registeredShop);
    EXPECT_EQ(stored->registeredShop->name, s("Main shop"));
    EXPECT_EQ(f.count(s("SELECT COUNT(*) FROM outbound_operations")), 1);

    try {
        // Without its signs and blanks this number is 998901234567, the one cust-1 already has.
        runSync(repo.createCustomer({s("cust-2"), s("Ali"), {}, {}, {}, {}, s("+998 (90) 123-45-67"), s("S1")}));
        ADD_FAILURE() << "a second customer with the same phone was stored";
    } catch (const LocalDuplicateCustomerException& e) {
        EXPECT_EQ(e.existingCustomerId(), s("cust-1"));
    }
    // The refusal must leave neither a customer row nor a second queued operation; either one
    // alone would put the till's data and its queue out of step.
    EXPECT_FALSE(runSync(f.t.db->dao<CustomerDao>().get(s("cust-2"))));
    EXPECT_EQ(f.count(s("SELECT COUNT(*) FROM outbound_operations")), 1);
}

// The parameters are taken by value because a coroutine keeps them in its own frame: the bloc and
// the flag live on until the form is closed. The window is only a pointer and must outlive the
// coroutine. The closed flag is set after the page's task has ended, which is how a test learns
// that nothing of the form is still running.
QCoro::Task<> openForm(QWidget* window, std::shared_ptr<CreateCustomerBloc> bloc, CreateCustomerPage::Params params,
                       std::shared_ptr<bool> closed) {
    auto shown = showCreateCustomerPage(window, std::move(bloc), std::move(params));
    (void)co_await std::move(shown);
    *closed = true;
}

// A form in its own window over a real database.
struct FormWindow {
    // Members are destroyed in reverse order, so the fixture, declared first, goes last; the
    // repository is built over its database, intents and storage.
    CardFixture f;
    std::shared_ptr<CreateCustomerRepositoryImpl> repo =
        std::make_shared<CreateCustomerRepositoryImpl>(*f.t.db, f.intents, *f.storage);
    std::shared_ptr<CreateCustomerBloc> bloc = std::make_shared<CreateCustomerBloc>(repo, s("S1"));
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    CreateCustomerPage* page = nullptr;
    // Shared with the page through its params. It stays empty until a customer has been created,
    // so the tests wait on it to know that the form succeeded.
    std::shared_ptr<std::optional<CustomerEntity>> result = std::make_shared<std::optional<CustomerEntity>>();
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);

    // Returns once the page exists and its sheet has come to rest, so clicks and pictures meet the
    // widgets in their final place. The name stands for one already typed elsewhere, and the size
    // is that of the till's window.
    explicit FormWindow(QString firstName = {}, QSize size = smallWindow) {
        window->resize(size);
        window->show();
        // The coroutine is started without being awaited, since the constructor has to go on and
        // pump events; its end is seen through closed.
        startDetached(openForm(window.get(), bloc, {s("S1"), firstName, s("UZ"), result}, closed), s("test: form"));
        waitUntil([&] { return (page = window->findChild<CreateCustomerPage*>()) != nullptr; });
        // The sheet has slid in.
        waitUntil([&] {
            auto* sheet = window->findChild<ModalSheet*>();
            return sheet && sheet->panel()->geometry() == sheet->panelTarget();
        });
    }
    ~FormWindow() {
        // The form ends its flow before the window goes.
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        // Closing a sheet does not end the flow at once. The members, the window among them, are
        // destroyed only after this body, so waiting here keeps the coroutine from resuming on a
        // window that is gone.
        waitUntil([&] { return *closed; });
    }
    // Digits are typed without the country's prefix: in a form opened for UZ, 901234567 clashes
    // with a stored 998901234567, as the duplicate test shows.
    void typePhone(const QString& digits) {
        page->phoneField()->field()->lineEdit()->setFocus();
        QTest::keyClicks(page->phoneField()->field()->lineEdit(), digits);
    }
    // Waits up to ten seconds for a running creation to finish, then handles events twice, so that
    // updates posted during the first round also reach the widgets. If no creation is running, as
    // after a refused form, only the events matter.
    void settle() {
        waitUntil([&] { return bloc->state().createStatus != CreateCustomerStatus::inProgress; }, 10000);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
};

TEST(CustomerForm, onlyTheMissingRequiredValuesAreMarkedAndNothingIsSent) {
    {
        // Each block has its own form, and the first is closed and destroyed before the second
        // opens over a fresh fixture.
        FormWindow w;
        // A name of blanks only has to count as missing.
        QTest::keyClicks(w.page->firstNameField()->lineEdit(), s("   "));
        press(w.page->addButton());
        w.settle();
        EXPECT_TRUE(w.bloc->state().firstNameError);
        EXPECT_TRUE(w.bloc->state().phoneError);
        EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM customers")), 0);
        // Each marked value says what it lacks, under it.
        EXPECT_TRUE(w.page->firstNameMessage()->isVisible());
        EXPECT_EQ(w.page->firstNameMessage()->text(), l10n("CREATE_CUSTOMER_FIRST_NAME_REQUIRED"));
        EXPECT_TRUE(w.page->phoneMessage()->isVisible());
        EXPECT_EQ(w.page->phoneMessage()->text(), l10n("CREATE_CUSTOMER_PHONE_REQUIRED"));
    }
    {
        FormWindow w(s("Zarina"));  // the name typed in the sale's search needs no touch
        press(w.page->addButton());
        w.settle();
        EXPECT_FALSE(w.bloc->state().firstNameError);
        EXPECT_FALSE(w.page->firstNameMessage()->isVisible());
        EXPECT_TRUE(w.bloc->state().phoneError);
        EXPECT_TRUE(w.page->phoneMessage()->isVisible());
        // The next keystroke in the phone field clears its frame, though the number is incomplete.
        w.typePhone(s("9"));
        w.settle();
        EXPECT_FALSE(w.bloc->state().phoneError);
        EXPECT_FALSE(w.page->phoneMessage()->isVisible());
    }
}

TEST(CustomerForm, aDayOrMonthAboveItsLimitIsClampedWithANotice) {
    FormWindow w;
    // Both numbers are typed whole and then cut to the limit: 45 becomes 31 and 13 becomes 12.
    QTest::keyClicks(w.page->birthday()->dayField()->lineEdit(), s("45"));
    QTest::keyClicks(w.page->birthday()->monthField()->lineEdit(), s("13"));
    // The year is reckoned from today's date, so the expected limit, the current year, stays right
    // as time passes.
    QTest::keyClicks(w.page->birthday()->yearField()->lineEdit(), QString::number(QDate::currentDate().year() + 3));
    EXPECT_EQ(w.page->birthday()->dayField()->lineEdit()->text(), s("31"));
    EXPECT_EQ(w.page->birthday()->monthField()->lineEdit()->text(), s("12"));
    EXPECT_EQ(w.page->birthday()->yearField()->lineEdit()->text(), QString::number(QDate::currentDate().year()));
    // One notice holding the number 31 is enough; the rest of its wording is left open, so a new
    // translation does not break the test.
    bool named31 = false;
    for (auto* bar : w.window->findChildren<AppFlashBar*>()) named31 = named31 || bar->message().contains(s("31"));
    EXPECT_TRUE(named31);
}

// The form sent the birthday as one composed text, empty for no date at all and for 31.02 alike,
// so a day the month lacks was dropped without a word. Birthday parts that make no real date are
// now said under the birthday and nothing is stored; put right, the customer is stored with it.
TEST(CustomerForm, aBirthdayThatIsNoDateIsSaidAndNothingIsStored) {
    struct Case {
        const char* day;
        const char* month;
        const char* year;
    };
    // Day and month stay within 31 and 12, so the clamping of single fields does not catch these;
    // only the parts taken together show that there is no such date.
    for (const Case c : {Case{"31", "02", "1990"}, Case{"29", "2", "2023"}, Case{"", "", "1990"}, Case{"0", "5", "1990"}}) {
        SCOPED_TRACE(std::string(c.day) + "." + c.month + "." + c.year);
        // Name and phone are complete, so the birthday alone can hold the customer back.
        FormWindow w(s("Zarina"));
        w.typePhone(s("901234567"));
        QTest::keyClicks(w.page->birthday()->dayField()->lineEdit(), s(c.day));
        QTest::keyClicks(w.page->birthday()->monthField()->lineEdit(), s(c.month));
        QTest::keyClicks(w.page->birthday()->yearField()->lineEdit(), s(c.year));
        press(w.page->addButton());
        w.settle();
        ASSERT_EQ(w.f.count(s("SELECT COUNT(*) FROM customers")), 0);
        ASSERT_FALSE(w.result->has_value());
        EXPECT_TRUE(w.page->birthdayMessage()->isVisible());
        EXPECT_EQ(w.page->birthdayMessage()->text(), l10n("CREATE_CUSTOMER_BIRTHDAY_INVALID"));

        // Day and month are emptied the way a cashier would do it, by selecting and deleting. The
        // year is kept, which is why the date expected at the end begins with the year of the
        // case.
        for (auto* part : {w.page->birthday()->dayField(), w.page->birthday()->monthField()}) {
            part->lineEdit()->selectAll();
            QTest::keyClick(part->lineEdit(), Qt::Key_Backspace);
        }
        QTest::keyClicks(w.page->birthday()->dayField()->lineEdit(), s("28"));
        w.settle();
        EXPECT_FALSE(w.page->birthdayMessage()->isVisible()) << "an edit of the birthday clears its mark";
        // 28 February exists in every year, so the same correction suits all four cases.
        QTest::keyClicks(w.page->birthday()->monthField()->lineEdit(), s("2"));
        press(w.page->addButton());
        ASSERT_TRUE(waitUntil([&] { return w.result->has_value(); }, 10000));
        const auto stored = runSync(w.f.t.db->dao<CustomerDao>().get(w.bloc->customerId()));
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->dateOfBirth, QString::fromLatin1(c.year) + s("-02-28"));
    }
}

TEST(CustomerForm, aDuplicatePhoneIsShownAndTheRetryWithAnotherNumberKeepsTheSameCustomer) {
    FormWindow w(s("Zarina"));
    // The other customer is written through the same intents service that the form's repository
    // uses, so the form meets a number that is already in the database.
    CustomerSnapshot other;
    other.id = s("old-1");
    other.firstName = s("Ali");
    other.phoneNumbers = QStringList{s("998901234567")};
    ASSERT_FALSE(runSync(w.f.intents.createOfflineCustomer(s("C1"), other)));
    w.typePhone(s("901234567"));
    press(w.page->femaleButton());
    press(w.page->addButton());
    w.settle();
    bool shown = false;
    for (auto* bar : w.window->findChildren<AppFlashBar*>()) shown = shown || bar->message() == l10n("CUSTOMER_WITH_PHONE_EXISTS");
    EXPECT_TRUE(shown);
    // After the refusal the form is still open and its status is back at initial, so the cashier
    // can correct the number and press the button again.
    EXPECT_TRUE(w.window->findChild<CreateCustomerPage*>());
    EXPECT_EQ(w.bloc->state().createStatus, CreateCustomerStatus::initial);

    for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
    w.page->phoneField()->field()->lineEdit()->selectAll();
    QTest::keyClick(w.page->phoneField()->field()->lineEdit(), Qt::Key_Backspace);
    w.typePhone(s("907654321"));
    press(w.page->addButton());
    ASSERT_TRUE(waitUntil([&] { return w.result->has_value(); }, 10000));
    // The id belongs to the bloc and survives the refused attempt, so the retry creates the same
    // customer and not a further one.
    EXPECT_EQ((*w.result)->id, w.bloc->customerId());
    const auto stored = runSync(w.f.t.db->dao<CustomerDao>().get(w.bloc->customerId()));
    ASSERT_TRUE(stored);
    // The gender was chosen before the refusal and is not pressed again, so the form must have
    // kept it.
    EXPECT_EQ(stored->gender, s("FEMALE"));
    // Ali and Zarina make two; the refused attempt left no row of its own.
    EXPECT_EQ(w.f.count(s("SELECT COUNT(*) FROM customers")), 2);
}

// The sale page's customer block opens the form through the session's composition; the new
// customer is stored and put on the sale.
TEST(CustomerForm, aCustomerRegisteredFromTheSalePageIsPutOnTheSale) {
    auto session = std::make_shared<CardSession>();
    FakeClock clock;
    // Left empty at first: the service needs the database of the sale screen, and the sale screen
    // needs the options built below. It is filled as soon as the screen exists.
    std::unique_ptr<OutboundIntentService> intents;
    ServiceLocator locator;
    NewSalePage::Options options;
    SaleScreen* screen = nullptr;
    // The locator is captured by reference and read only when the form is asked for, so it may
    // still be empty while the options are moved into the screen.
    options.createCustomer = [&](QWidget* context, QString shopId, QString firstName) {
        return customerFormOpener(locator)(context, std::move(shopId), std::move(firstName));
    };
    SaleScreen sale(std::move(options));
    screen = &sale;
    intents = std::make_unique<OutboundIntentService>(*sale.f.t.db, *session,
                                                      OutboundIntentFactory(clock, [] { return QUuid::createUuid().toString(); }));
    // These have to be registered before the create row is pressed, because the opener takes what
    // it needs from the locator. They are lent, since the sale fixture and this test own them.
    locator.registerSingleton<MarvoSqliteDatabase>(borrowed(*sale.f.t.db));
    locator.registerSingleton<OutboundIntentService>(borrowed(*intents));
    locator.registerSingleton<LocalStorage>(borrowed(*sale.f.storage));

    sale.page->customerField()->setFocus();
    QTest::keyClicks(sale.page->customerField(), s("Zarina"));
    CustomButton* row = nullptr;
    // The row comes up some time after the typing, so it is waited for and found by its object
    // name.
    ASSERT_TRUE(waitUntil([&] { return (row = sale.page->findChild<CustomButton*>(s("customerCreateRow"))) != nullptr; }));
    press(row);
    CreateCustomerPage* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = screen->sheetContent<CreateCustomerPage>()) != nullptr; }));
    EXPECT_EQ(form->firstNameField()->lineEdit()->text(), s("Zarina"));
    form->phoneField()->field()->lineEdit()->setFocus();
    QTest::keyClicks(form->phoneField()->field()->lineEdit(), s("901234567"));
    press(form->addButton());
    // The order gets its customer id only after the form has stored the customer and handed it
    // back, so this one wait covers the whole path.
    ASSERT_TRUE(waitUntil([&] { return sale.state().order.customerId.has_value(); }, 10000));
    sale.settle();
    const auto stored = runSync(sale.f.t.db->dao<CustomerDao>().get(*sale.state().order.customerId));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->firstName, s("Zarina"));
    EXPECT_EQ(sale.state().customer.firstName, s("Zarina"));
}

TEST(CustomerFormScreens, theFormIsReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // The style sheet belongs to the whole application. A destructor takes it off however the test
    // is left, so that later tests are not laid out with it.
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    // English comes last, so the test leaves English set behind it.
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(s(locale));
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            FormWindow w(s("Zarina"), size);
            // 31 and 02 each lie within their own limit, so nothing is clamped, yet together they
            // are no date, which brings up the birthday's mark.
            QTest::keyClicks(w.page->birthday()->dayField()->lineEdit(), s("31"));
            QTest::keyClicks(w.page->birthday()->monthField()->lineEdit(), s("02"));
            QTest::keyClicks(w.page->birthday()->yearField()->lineEdit(), s("1990"));
            press(w.page->addButton());  // the phone's and the birthday's marks are part of the picture
            w.settle();
            // Notices are dismissed first to keep them out of the check and the picture.
            for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
            expectReadableAt(*w.window, size);
            // Locale, width and height are all in the name, so the four pictures do not overwrite
            // one another.
            saveScreen(*w.window, QStringLiteral("customer_form_%1_%2x%3").arg(s(locale)).arg(size.width()).arg(size.height()));
        }
    }
}

}  // namespace
}  // namespace marvo::test::customer_form_test
