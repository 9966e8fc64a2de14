/*
 * Drives the order edit screen with mouse and key events, then checks what its pickers show and
 * what a save writes to the database. An EditWindow stores a sale, two users and a customer, then
 * builds the bloc and the page over the same repository, so a saved change can be read back
 * through the fixture. The page works asynchronously, so a step that depends on an earlier one
 * waits for it with waitUntil before it reads or clicks. Localization is initialized before the
 * window is built.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/order_view/presentation/edit_order_page.h"
#include "order_view_fixture.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "shared/presentation/text_fields/search_option.h"
#include "support/focus_for_typing.h"
#include "support/readable_text.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;

namespace marvo::test::edit_pickers_test {
namespace {

const QString id = QStringLiteral("O1");

// A confirmed sale of 100 paid in cash by cashier U1 "Anna", its line sold by U1, with the users
// Anna (U1) and Bobur (U2) and the customer Aziza (CU9) stored.
OrderSnapshot paidSale(OrderViewFixture& f) {
    OrderSnapshot order = soldOrder(id, true);
    // Copied before the vector is replaced below, so that the copy keeps the nested
    // companyPaymentType record, which the next lines dereference.
    OrderPaymentRecord cash = (*order.orderDetail->orderPayments)[0];
    cash.companyPaymentTypeId = QStringLiteral("cash");
    cash.paidAmount = 100;
    cash.returnedAmount = 0.0;
    cash.companyPaymentType->id = QStringLiteral("cash");
    cash.companyPaymentType->name = QStringLiteral("Cash");
    order.orderDetail->orderPayments = std::vector<OrderPaymentRecord>{cash};
    // 100 paid against a total of 100 leaves nothing owed, so the debt that comes with the sold
    // order is dropped.
    order.debt.reset();
    order.orderDetail->totalPrice = 100;
    order.displaySoldAt = QStringLiteral("2026-01-02 10:00:15");  // as the till stores it
    (*order.orderDetail->orderItems)[0].sellers = std::vector<OrderSellersRecord>{
        {QStringLiteral("s-1"), QStringLiteral("U1"), OrderSellerRecord{QStringLiteral("Anna"), {}, {}, {}, {}}}};
    f.store(order);
    // The last names matter: the pickers are expected to show first and last name joined, "Anna
    // Li" and "Bobur Aliyev", while the sale's line holds just "Anna" for its seller.
    for (const auto& [uid, first, last] : {std::tuple{"U1", "Anna", "Li"}, std::tuple{"U2", "Bobur", "Aliyev"}}) {
        UserSnapshot u;
        u.id = QString::fromLatin1(uid);
        u.companyId = QStringLiteral("C1");
        u.firstName = QString::fromLatin1(first);
        u.lastName = QString::fromLatin1(last);
        runSync(f.t.db->dao<UserDao>().put(u));
    }
    CustomerSnapshot c;
    c.id = QStringLiteral("CU9");
    c.firstName = QStringLiteral("Aziza");
    c.lastName = QStringLiteral("Karimova");
    runSync(f.t.db->dao<CustomerDao>().put(c));
    return order;
}

// The edit screen of that sale in a window, with the given permissions.
struct EditWindow {
    // Declared first because paidSale(f) in the next initializer stores into it. Members are
    // destroyed in reverse order, so the window goes while the fixture still exists.
    OrderViewFixture f;
    OrderSnapshot order = paidSale(f);
    QWidget window;
    EditOrderPage* page = nullptr;
    // Empty until the page calls back, so that "not finished yet" differs from false, which means
    // closed without saving.
    std::optional<bool> done;

    explicit EditWindow(EditPermissions permissions) {
        PaymentTypeEntity cash;
        cash.id = QStringLiteral("cash");
        cash.name = QStringLiteral("Cash");
        cash.isCashPaymentType = true;
        auto users = runSync(f.repo->getUsers());
        // The stored payment carries the type id "cash", so the one type offered here is the one
        // the sale was paid with.
        auto bloc = std::make_shared<EditOrderBloc>(f.repo, dbOrderToEntity(order), std::vector<PaymentTypeEntity>{cash},
                                                    std::move(users), 0, permissions);
        auto repo = f.repo;
        // The callback captures this, so the object has to stay where it was built; its QWidget
        // member already rules out copying.
        page = new EditOrderPage(bloc, QStringLiteral("UZS"), [this](bool saved) { done = saved; },
                                 [repo](QString q, int p) { return repo->searchCustomers(std::move(q), p); });
        layout::Column{page}.attachTo(&window);
        window.resize(768, 1000);
        window.show();
        // A wait of 0 runs one turn of the event loop. Five turns let work queued by the
        // construction and by show() finish before a test looks at the fields.
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
    }
};

// The assertion leaves just this function: after a null widget the test is marked as failed, but
// the caller goes on.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Opens the picker's list and clicks the row named `name`.
void choose(SearchOption& picker, const QString& name) {
    QLabel* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // Opening and refreshing are repeated on each try, because the list may not exist or may
        // not hold the row yet at the first one. Rows are recognized by their suggestionIndex
        // property, which keeps other labels in the box out of the search.
        QTest::mouseClick(picker.field()->lineEdit(), Qt::LeftButton);
        picker.search()->open();
        picker.search()->refresh();
        row = nullptr;
        if (picker.search()->box())
            for (auto* r : picker.search()->box()->findChildren<QLabel*>())
                if (r->property("suggestionIndex").isValid() && r->isVisible() && r->text() == name) row = r;
        return row != nullptr;
    })) << "no row " << name.toStdString();
    press(row);
    // Read right after the click without a wait, so the field has to take the name within the
    // click itself.
    EXPECT_EQ(picker.field()->text(), name);
}

TEST(EditOrderPickers, theFieldsOfferedFollowThePermissions) {
    Localization::initialize(QStringLiteral("en"));
    struct Case {
        const char* name;
        EditPermissions permissions;
        bool date, seller, customerOpen;
    };
    // A default EditPermissions grants nothing, and each further row switches on a single right,
    // so a field that follows the wrong flag shows up in two rows.
    const std::vector<Case> cases = {
        {"no permission", {}, false, false, false},
        {"sale time only", {.changeDate = true}, true, false, false},
        {"seller only", {.changeSeller = true}, false, true, false},
        {"customer only", {.changeCustomer = true}, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EditWindow w(c.permissions);
        // The rights act in two ways: without them the date and seller fields are not created and
        // their getters return null, while the customer field exists but is disabled.
        EXPECT_EQ(w.page->dateField() != nullptr, c.date);
        EXPECT_EQ(w.page->sellerField() != nullptr, c.seller);
        ASSERT_NE(w.page->cashierField(), nullptr) << "the cashier needs no permission";
        EXPECT_EQ(w.page->cashierField()->field()->text(), QStringLiteral("Anna Li"));
        EXPECT_EQ(w.page->customerField()->isEnabled(), c.customerOpen);
    }
}

TEST(EditOrderPickers, theSaleTimeCustomerCashierAndSellerPickedAreStored) {
    Localization::initialize(QStringLiteral("en"));
    EditWindow w({.changeDate = true, .changeSeller = true, .changeCustomer = true});
    EXPECT_EQ(w.page->dateField()->field()->text(), QStringLiteral("02.01.2026 | 10:00")) << "the stored sale time, readable";
    auto* customer = w.page->customerField()->field()->lineEdit();
    ASSERT_TRUE(focusForTyping(*customer));
    customer->selectAll();
    QTest::keyClicks(customer, QStringLiteral("Aziza"));
    QWidget* row = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = nullptr;
        // Has to come before the next line, which uses box() without a null check.
        if (w.page->customerField()->search()->suggestions().empty()) return false;
        for (auto* r : w.page->customerField()->search()->box()->findChildren<QWidget*>(QStringLiteral("CustomerSearchRow")))
            if (r->property("customerId").toString() == QStringLiteral("CU9") && r->isVisible()) row = r;
        return row != nullptr;
    }));
    press(row);
    choose(*w.page->cashierField(), QStringLiteral("Bobur Aliyev"));
    choose(*w.page->sellerField(), QStringLiteral("Bobur Aliyev"));
    auto* date = w.page->dateField()->field()->lineEdit();
    date->setFocus();
    date->selectAll();
    // Day and month differ on purpose: 01.12.2026 is the first of December and must be stored as
    // 2026-12-01, whereas a swapped reading would give 2026-01-12. The typed text has no seconds,
    // so the stored value ends in :00.
    QTest::keyClicks(date, QStringLiteral("01.12.2026 | 09:30"));
    ASSERT_TRUE(waitUntil([&] { return !w.page->saveButton()->params().isDisabled; }));
    press(w.page->saveButton());
    // An empty optional and false both differ from true, so this waits for a finished save and not
    // just for the page to close.
    ASSERT_TRUE(waitUntil([&] { return w.done == true; }));

    const auto after = w.f.stored(id);
    EXPECT_EQ(after->displaySoldAt, QStringLiteral("2026-12-01 09:30:00")) << "stored as the till stores it";
    EXPECT_EQ(after->orderDetail->customerId, QStringLiteral("CU9"));
    EXPECT_EQ(after->orderDetail->customer->name, QStringLiteral("Aziza Karimova"));
    EXPECT_EQ(after->orderDetail->userId, QStringLiteral("U2"));
    EXPECT_EQ(after->orderDetail->user->name, QStringLiteral("Bobur Aliyev"));
    for (const auto& line : *after->orderDetail->orderItems) EXPECT_EQ(line.sellers->front().sellerId, QStringLiteral("U2"));
    // Four changed fields saved together raise the revision by one, not by four.
    EXPECT_EQ(after->localRevision, w.order.localRevision + 1);
}

}  // namespace
}  // namespace marvo::test::edit_pickers_test
