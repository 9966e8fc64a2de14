/*
 * Plays a cashier registering a new customer from the quick sale page with simulated clicks and
 * typing, then follows that customer into the cheque and the database. The card fixture lends its
 * database, intents and storage to a service locator, and the customer form is built from that
 * locator and hooked into the page's host. The page reacts asynchronously, so the steps that
 * depend on it are polled with a time limit before the test goes on.
 */
#include <QTest>

#include "../quick_sale/quick_sale_page_fixture.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/di/service_locator.h"
#include "features/product_card/public/di/product_card_composition.h"
#include "features/product_card/presentation/customer/create_customer_page.h"
#include "features/quick_sale/di/quick_sale_route.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "product_card_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/phone/custom_multi_phone_field.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::test::quick_sale_customer_test {
namespace {

using namespace product_card;

// The deleter does nothing, so the fixture keeps ownership; the object must outlive each copy of
// the pointer.
template <typename T>
std::shared_ptr<T> lent(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// ASSERT_NE leaves only this helper: a null widget records a failure and skips the click, but the
// calling test runs on.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The quick sale's client section opens the session's customer form, in a side sheet 768 wide
// beside the cart, with the name searched for; the customer registered there is stored and joins
// the active cheque.
TEST(QuickSaleCustomerForm, aClientRegisteredFromTheClientSectionJoinsTheCheque) {
    // Declared first and so destroyed last, after the locator that holds non-owning pointers into
    // it.
    CardFixture f;
    ServiceLocator locator;
    locator.registerSingleton<MarvoSqliteDatabase>(lent(*f.t.db));
    locator.registerSingleton<OutboundIntentService>(lent(f.intents));
    locator.registerSingleton<LocalStorage>(lent(*f.storage));
    QuickSalePageWorld t;
    t.host.createCustomer = quickSaleCustomerForm(locator);
    ASSERT_TRUE(t.host.createCustomer);
    t.w.open();
    t.open();
    t.page->showLeftPage(QuickSaleLeftPage::client);
    t.settle();
    t.page->clientEdit()->setFocus();
    QTest::keyClicks(t.page->clientEdit(), QStringLiteral("Zarina"));
    auto* create = t.page->findChild<CustomButton*>(QStringLiteral("grocery_client_create"));
    ASSERT_TRUE(waitUntil([&] {
        t.settle();
        return create->isVisible();
    }, 3000));
    press(create);
    CreateCustomerPage* form = nullptr;
    // The assignment inside the condition keeps the form that was found for the steps below.
    ASSERT_TRUE(waitUntil([&] { return (form = t.window->findChild<CreateCustomerPage*>()) != nullptr; }, 5000));
    EXPECT_EQ(form->firstNameField()->lineEdit()->text(), QStringLiteral("Zarina"));
    ModalSheet* sheet = ModalSheet::of(form);
    ASSERT_NE(sheet, nullptr);
    ASSERT_GT(t.window->width(), 768);
    EXPECT_EQ(sheet->panelTarget().width(), 768);
    form->phoneField()->field()->lineEdit()->setFocus();
    QTest::keyClicks(form->phoneField()->field()->lineEdit(), QStringLiteral("901234567"));
    press(form->addButton());
    // The customer's id appears once registration has finished; it is also what the look-up below
    // dereferences.
    ASSERT_TRUE(waitUntil([&] { return t.w.active().customer.id.has_value(); }, 10000));
    t.settle();
    const auto stored = runSync(f.t.db->dao<CustomerDao>().get(*t.w.active().customer.id));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->firstName, QStringLiteral("Zarina"));
    EXPECT_EQ(t.w.active().customer.firstName, QStringLiteral("Zarina"));
    EXPECT_EQ(t.page->leftPage(), QuickSaleLeftPage::products);
}

}  // namespace
}  // namespace marvo::test::quick_sale_customer_test
