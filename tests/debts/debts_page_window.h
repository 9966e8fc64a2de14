/*
 * Puts known rows in the fixture's database first, then builds the bloc and the page over them, so
 * a test starts from a screen with three loaded cards. The page reaches the fixture through
 * callbacks that capture the window object, which therefore has to stay in place and outlive the
 * page. Tests click with the free helpers, look widgets up through the window object, and settle
 * it before checking geometry. Teardown runs the other way: sheets and dialogs are ended and
 * pending events handled before the window, and after it the fixture, are destroyed.
 */
#pragma once

// The debts page in a window over the debts fixture, with the helpers its screen tests share.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/shop_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "debts_fixture.h"
#include "features/debts/presentation/clients_debt_page.h"
#include "features/debts/presentation/debt_details_sheet.h"
#include "features/debts/presentation/debt_editing_sheet.h"
#include "features/debts/presentation/mass_redemption_sheet.h"
#include "features/debts/presentation/payment_for_debt_sheet.h"
#include "features/debts/presentation/widgets/debt_filter_panel.h"
#include "features/debts/presentation/widgets/debt_repayment_payments.h"
#include "shared/presentation/components/date/date_select_overlay.h"
#include "shared/presentation/components/date/select_date_range.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/text_fields/search_field_with_overlay.h"
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo::test::debts_page {

using namespace debts;

// A null widget is recorded as a fatal failure, but ASSERT_NE only returns from this helper; the
// calling test runs on, so it has to check the pointer itself if it uses it again. The centre is
// in the widget's own coordinates.
inline void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The nested type's id is derived by prefixing: "cpt-cash" gives "pt-cpt-cash". The name is read
// as UTF-8, so it may hold non-Latin letters, while the id must stay Latin-1.
inline CompanyPaymentTypeSnapshot aType(const char* id, const char* name) {
    CompanyPaymentTypeSnapshot t;
    t.id = QString::fromLatin1(id);
    t.companyId = QStringLiteral("C1");
    t.name = QString::fromUtf8(name);
    t.paymentType = PaymentTypeSnapshot{QStringLiteral("pt-") + t.id.value_or(QString()), t.name};
    return t;
}

// The tree is filled from the leaf outwards, each node complete before it is appended to its
// parent. Only the "order-debt" leaf follows the flag; its "cashdesk" parent stays active, so a
// refusal comes from the leaf alone.
inline void grantDebts(DebtsFixture& f, bool granted) {
    UserPermissionsSnapshot permissions;
    permissions.userId = QStringLiteral("U1");
    PermissionSectionSnapshot section;
    section.id = QStringLiteral("sec-1");
    section.key = QStringLiteral("main");
    PermissionNodeSnapshot area;
    area.id = QStringLiteral("perm-1");
    area.slug = QStringLiteral("cashdesk");
    area.isActive = true;
    PermissionNodeSnapshot debts;
    debts.id = QStringLiteral("perm-2");
    debts.slug = QStringLiteral("order-debt");
    debts.isActive = granted;
    area.children.push_back(debts);
    section.permissions.push_back(area);
    permissions.sections.push_back(section);
    ASSERT_TRUE(runSync(f.t.db->dao<UserPermissionsDao>().replace(permissions)));
}

// Three debts of Dilnoza and Bobur, one repaid in part with two payment types.
inline void storeDebts(DebtsFixture& f) {
    auto d1 = aDebt(QStringLiteral("debt-1"), 150000, 0.0, QStringLiteral("2026-12-16T09:00:00.000Z"));
    d1.repaymentDate = QStringLiteral("2026-12-25");
    d1.externalId = QStringLiteral("1001");
    // The repaid 30 000 has to agree with the transaction below and its payments: 20 000 in cash
    // plus 10 000 by card, which leaves 50 000 of the 80 000 owed.
    auto d2 = aDebt(QStringLiteral("debt-2"), 80000, 30000.0, QStringLiteral("2026-12-12T09:00:00.000Z"));
    d2.customer = ClientDebtCustomerRecord{QStringLiteral("cu-2"), QStringLiteral("Bobur Aliyev"), QStringLiteral("Bobur"), QStringLiteral("Aliyev")};
    d2.repaymentDate = QStringLiteral("2026-12-10");
    d2.status = QStringLiteral("overdue");
    ClientDebtTransactionRecord t;
    t.id = QStringLiteral("tr-1");
    t.externalId = QStringLiteral("501");
    t.createdAt = QStringLiteral("2026-12-14T07:30:00.000Z");
    t.amount = 30000;
    t.shop = ClientDebtShopRecord{QStringLiteral("shop-1"), QStringLiteral("Chilanzar")};
    t.payments = {ClientDebtPaymentRecord{QStringLiteral("p1"), 20000.0, ClientDebtPaymentTypeRecord{QStringLiteral("cpt-cash"), QStringLiteral("Cash"), QStringLiteral("pt-cash")}},
                  ClientDebtPaymentRecord{QStringLiteral("p2"), 10000.0, ClientDebtPaymentTypeRecord{QStringLiteral("cpt-card"), QStringLiteral("Card"), QStringLiteral("pt-card")}}};
    d2.transactions.push_back(t);
    auto d3 = aDebt(QStringLiteral("debt-3"), 45000, 45000.0, QStringLiteral("2026-12-05T09:00:00.000Z"));
    d3.status = QStringLiteral("fully_paid");
    // Starts as a copy, so the shop carries over from the partial repayment; the ids, amount, time
    // and payments are all replaced, and the payments again add up to the transaction's amount.
    auto full = t;
    full.id = QStringLiteral("tr-2");
    full.externalId = QStringLiteral("502");
    full.amount = 45000;
    full.createdAt = QStringLiteral("2026-12-06T10:00:00.000Z");
    full.payments = {ClientDebtPaymentRecord{QStringLiteral("p3"), 45000.0, ClientDebtPaymentTypeRecord{QStringLiteral("cpt-cash"), QStringLiteral("Cash"), QStringLiteral("pt-cash")}}};
    d3.transactions.push_back(full);
    f.store({d1, d2, d3});
}

// Members are destroyed in reverse order, so the window goes before the fixture its page works on;
// keep the fixture declared first. The unique_ptr and the declared destructor also rule out
// copying and moving, which keeps the captured this valid.
struct PageWindow {
    DebtsFixture f{5000, true};
    // Read anew on each call of the page's callback, so a test can go offline after the page is
    // built.
    bool online = true;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ClientsDebtPage* page = nullptr;
    std::shared_ptr<ClientDebtsBloc> bloc;
    std::vector<AllSalesPageArgument> salesOpened;  // what the sale link of a debt asked for

    explicit PageWindow(QSize size = smallWindow, bool granted = true) {
        storeDebts(f);
        grantDebts(f, granted);
        // These ids match the ones the stored debts' payments refer to.
        runSync(f.t.db->dao<CompanyPaymentTypeDao>().replaceAll({aType("cpt-cash", "Cash"), aType("cpt-card", "Card")}));
        UserSnapshot user;
        user.id = QStringLiteral("U1");
        user.companyId = QStringLiteral("C1");
        user.firstName = QStringLiteral("Aziz");
        user.lastName = QStringLiteral("Karimov");
        user.currentShopId = QStringLiteral("shop-1");
        runSync(f.t.db->dao<UserDao>().put(user));
        // The user's shop list is empty: the current shop is named by the company's shops.
        CompanyTableData company;
        company.id = QStringLiteral("C1");
        company.name = QStringLiteral("Company");
        runSync(f.t.db->dao<CompanyDao>().replace(company));
        ShopSnapshot shop;
        shop.shop.id = QStringLiteral("shop-1");
        shop.shop.companyId = QStringLiteral("C1");
        shop.shop.name = QStringLiteral("Chilanzar");
        runSync(f.t.db->dao<ShopDao>().replaceAll({shop}));
        ClientsDebtPageParams p;
        p.isOnline = [this] { return online; };
        p.repayment = [this](Num total) { return std::make_shared<PaymentForClientDebtBloc>(f.repo, total, f.clock); };
        p.editing = [this](ClientDebtEntity debt, bool connected) {
            return std::make_shared<DebtEditingBloc>(f.repo, std::move(debt), connected, std::chrono::milliseconds(2000));
        };
        p.details = [this](ClientDebtEntity debt) {
            return std::make_shared<DebtDetailsBloc>(f.repo, std::move(debt), nullptr, [this] { return online; });
        };
        p.debtors = [this] { return std::make_shared<CustomersWithDebtCubit>(f.repo); };
        p.now = [this] { return f.clock.nowLocal(); };
        p.openSales = [this](AllSalesPageArgument sale) { salesOpened.push_back(std::move(sale)); };
        // The test is reversed: the query must be a part of "bobur". "Bob" and an empty query find
        // him, "bobur a" does not. The lambda captures nothing and takes the query by value, so
        // the coroutine holds all it needs if it is resumed later.
        p.customers = [](QString query, int) -> QCoro::Task<CustomerSearchPage> {
            CustomerSearchPage found;
            CustomerEntity bobur;
            bobur.id = QStringLiteral("cu-2");
            bobur.firstName = QStringLiteral("Bobur");
            if (QStringLiteral("bobur").contains(query.toLower())) found.customers.push_back(bobur);
            found.total = int(found.customers.size());
            co_return found;
        };
        bloc = std::make_shared<ClientDebtsBloc>(f.repo, f.clock);
        window->resize(size);
        page = new ClientsDebtPage(bloc, std::move(p), window.get());
        layout::Column{page}.attachTo(window.get());
        window->show();
        // Cards and totals are separate conditions, as either may arrive before the other.
        waitUntil([&] { return cards().size() == 3 && bloc->state().statsEntity.totalDebtAmount.toDouble() > 0; });
    }
    ~PageWindow() {
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        // An open dialog ends its flow before the window goes.
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        // Catches dialogs embedded in the window as plain children, which the top-level list
        // leaves out.
        for (auto* dialog : window->findChildren<QDialog*>()) dialog->reject();
        // Work queued by the closing sheets and dialogs runs here, while the window, bloc and
        // fixture still exist.
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
    }
    // Leaves out cards marked "gone" that are still in the widget tree. A card without that
    // property counts, since an invalid QVariant converts to false, and so does a hidden one.
    [[nodiscard]] QList<QWidget*> cards() const {
        QList<QWidget*> out;
        for (auto* w : window->findChildren<QWidget*>(QStringLiteral("debtCard")))
            if (!w->property("gone").toBool()) out << w;
        return out;
    }
    // Handles queued events first, so that sheets about to open or move have started, then waits
    // until each panel has reached its target. With no sheet open the wait ends at once.
    void settle() {
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        waitUntil([&] {
            for (auto* sheet : window->findChildren<ModalSheet*>())
                if (sheet->panel()->geometry() != sheet->panelTarget()) return false;
            return true;
        });
    }
    // Null if no T appears in time, so callers check it. The panel has come to rest by the time
    // the pointer is returned, so clicks land where the widgets are.
    template <typename T>
    T* sheet() {
        T* found = nullptr;
        waitUntil([&] { return (found = window->findChild<T*>()) != nullptr; });
        settle();
        return found;
    }
    // Needs a label with exactly this text. For a customer with several debts the first card found
    // wins; null if there is none.
    QWidget* cardOf(const QString& customer) {
        for (auto* c : cards())
            for (auto* l : c->findChildren<QLabel*>())
                if (l->text() == customer) return c;
        return nullptr;
    }
};

// Reaches dialogs and popups outside the page's window. Each top-level widget is tested itself,
// because findChild looks only at descendants.
template <typename T>
inline T* anywhere(const QString& name) {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* self = qobject_cast<T*>(top); self && top->objectName() == name) return self;
        if (auto* found = top->findChild<T*>(name)) return found;
    }
    return nullptr;
}

// Visibility is judged relative to the window, so the count does not depend on the window itself
// being shown.
inline int visibleCards(PageWindow& w) {
    int n = 0;
    for (auto* c : w.cards()) n += c->isVisibleTo(w.window.get());
    return n;
}
}  // namespace marvo::test::debts_page
