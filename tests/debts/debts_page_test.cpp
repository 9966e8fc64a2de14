#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_style.h"
#include "debts_fixture.h"
#include "features/debts/presentation/clients_debt_page.h"
#include "features/debts/presentation/debt_details_sheet.h"
#include "features/debts/presentation/debt_editing_sheet.h"
#include "features/debts/presentation/payment_for_debt_sheet.h"
#include "features/debts/presentation/widgets/debt_filter_panel.h"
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
#include "support/readable_text.h"
#include "support/screen_files.h"

namespace marvo::test {
namespace {

using namespace debts;

void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

CompanyPaymentTypeSnapshot aType(const char* id, const char* name) {
    CompanyPaymentTypeSnapshot t;
    t.id = QString::fromLatin1(id);
    t.companyId = QStringLiteral("C1");
    t.name = QString::fromUtf8(name);
    t.paymentType = PaymentTypeSnapshot{QStringLiteral("pt-") + t.id.value_or(QString()), t.name};
    return t;
}

void grantDebts(DebtsFixture& f, bool granted) {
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
void storeDebts(DebtsFixture& f) {
    auto d1 = aDebt(QStringLiteral("debt-1"), 150000, 0.0, QStringLiteral("2026-12-16T09:00:00.000Z"));
    d1.repaymentDate = QStringLiteral("2026-12-25");
    d1.externalId = QStringLiteral("1001");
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
    auto full = t;
    full.id = QStringLiteral("tr-2");
    full.externalId = QStringLiteral("502");
    full.amount = 45000;
    full.createdAt = QStringLiteral("2026-12-06T10:00:00.000Z");
    full.payments = {ClientDebtPaymentRecord{QStringLiteral("p3"), 45000.0, ClientDebtPaymentTypeRecord{QStringLiteral("cpt-cash"), QStringLiteral("Cash"), QStringLiteral("pt-cash")}}};
    d3.transactions.push_back(full);
    f.store({d1, d2, d3});
}

struct PageWindow {
    DebtsFixture f{5000, true};
    bool online = true;
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    ClientsDebtPage* page = nullptr;
    std::shared_ptr<ClientDebtsBloc> bloc;

    explicit PageWindow(QSize size = smallWindow, bool granted = true) {
        storeDebts(f);
        grantDebts(f, granted);
        runSync(f.t.db->dao<CompanyPaymentTypeDao>().replaceAll({aType("cpt-cash", "Cash"), aType("cpt-card", "Card")}));
        UserSnapshot user;
        user.id = QStringLiteral("U1");
        user.companyId = QStringLiteral("C1");
        user.firstName = QStringLiteral("Aziz");
        user.lastName = QStringLiteral("Karimov");
        user.currentShopId = QStringLiteral("shop-1");
        runSync(f.t.db->dao<UserDao>().put(user));
        ClientsDebtPageParams p;
        p.isOnline = [this] { return online; };
        p.repayment = [this](Num total) { return std::make_shared<PaymentForClientDebtBloc>(f.repo, total, f.clock); };
        p.editing = [this](ClientDebtEntity debt, bool connected) {
            return std::make_shared<DebtEditingBloc>(f.repo, std::move(debt), connected, std::chrono::milliseconds(2000));
        };
        p.now = [this] { return f.clock.nowLocal(); };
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
        waitUntil([&] { return cards().size() == 3 && bloc->state().statsEntity.totalDebtAmount.toDouble() > 0; });
    }
    ~PageWindow() {
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        // An open dialog ends its flow before the window goes.
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        for (auto* dialog : window->findChildren<QDialog*>()) dialog->reject();
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
    }
    [[nodiscard]] QList<QWidget*> cards() const {
        QList<QWidget*> out;
        for (auto* w : window->findChildren<QWidget*>(QStringLiteral("debtCard")))
            if (!w->property("gone").toBool()) out << w;
        return out;
    }
    void settle() {
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        waitUntil([&] {
            for (auto* sheet : window->findChildren<ModalSheet*>())
                if (sheet->panel()->geometry() != sheet->panelTarget()) return false;
            return true;
        });
    }
    template <typename T>
    T* sheet() {
        T* found = nullptr;
        waitUntil([&] { return (found = window->findChild<T*>()) != nullptr; });
        settle();
        return found;
    }
    QWidget* cardOf(const QString& customer) {
        for (auto* c : cards())
            for (auto* l : c->findChildren<QLabel*>())
                if (l->text() == customer) return c;
        return nullptr;
    }
};

template <typename T>
T* anywhere(const QString& name) {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (auto* self = qobject_cast<T*>(top); self && top->objectName() == name) return self;
        if (auto* found = top->findChild<T*>(name)) return found;
    }
    return nullptr;
}

int visibleCards(PageWindow& w) {
    int n = 0;
    for (auto* c : w.cards()) n += c->isVisibleTo(w.window.get());
    return n;
}

TEST(DebtsPage, aCashierSearchesSwitchesTabsAndViewsAndOpensADebt) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    EXPECT_EQ(w.bloc->state().statsEntity.totalDebtAmount, Num(275000.0));
    QTest::keyClicks(w.page->searchBar()->field()->lineEdit(), QStringLiteral("bobur"));
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.search == QStringLiteral("bobur") && w.bloc->state().getDebtsStatus == Progress::success; }));
    ASSERT_TRUE(waitUntil([&] { return visibleCards(w) == 1; }));
    w.page->searchBar()->field()->lineEdit()->selectAll();
    QTest::keyClick(w.page->searchBar()->field()->lineEdit(), Qt::Key_Backspace);
    ASSERT_TRUE(waitUntil([&] { return visibleCards(w) == 3; }));
    press(w.page->statusTabs()->tabWidgets().at(3));  // repaid
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.status == ClientDebtStatus::fullyPaid && visibleCards(w) == 1; }));
    press(w.page->statusTabs()->tabWidgets().at(0));
    ASSERT_TRUE(waitUntil([&] { return !w.bloc->state().filter.status && visibleCards(w) == 3; }));
    press(w.page->viewSwitch());
    // The repayments view shows the repayments of the repaid debts.
    ASSERT_TRUE(waitUntil([&] {
        return w.page->view() == 1 && w.bloc->state().filter.status == ClientDebtStatus::fullyPaid &&
               w.bloc->state().getDebtsStatus == Progress::success &&
               w.window->findChildren<QWidget*>(QStringLiteral("repaymentCard")).size() == 1;
    }));
    EXPECT_FALSE(w.page->statusTabs()->isVisibleTo(w.window.get()));
    press(w.page->viewSwitch());
    ASSERT_TRUE(waitUntil([&] { return w.page->view() == 0 && visibleCards(w) == 3; }));
    press(w.cardOf(QStringLiteral("Bobur Aliyev")));
    auto* details = w.sheet<DebtDetailsSheet>();
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->findChildren<QWidget*>(QStringLiteral("repaymentHistoryCard")).size(), 1);
}

TEST(DebtsPage, aDebtIsRepaidWithTwoPaymentTypesAndTheListFollows) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    Json paid = 0;
    w.f.api.server.route("GET", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest&) {
        return FakeReply::json(apiDebt("debt-1", 150000, paid));
    });
    w.f.api.server.route("POST", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest& r) {
        paid = r.json().at("amount");
        return FakeReply::json({{"message", "ok"}});
    });
    auto* card = w.cardOf(QStringLiteral("Dilnoza Karimova"));
    ASSERT_NE(card, nullptr);
    auto* repayButton = card->findChild<QWidget*>(QStringLiteral("debtRepay"));
    ASSERT_NE(repayButton, nullptr);
    EXPECT_TRUE(repayButton->isEnabled());
    press(repayButton);
    auto* sheet = w.sheet<PaymentForDebtSheet>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Cash")) && sheet->typeTile(QStringLiteral("Cash"))->isEnabled(); }));
    EXPECT_FALSE(sheet->payButton()->isEnabled());
    press(sheet->typeTile(QStringLiteral("Cash")));
    ASSERT_TRUE(waitUntil([&] { return sheet->amountField(QStringLiteral("Cash")) != nullptr; }));
    auto* cash = qobject_cast<QLineEdit*>(sheet->amountField(QStringLiteral("Cash")));
    cash->setFocus();
    cash->selectAll();
    QTest::keyClicks(cash, QStringLiteral("100000"));
    QTest::keyClick(cash, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return sheet->typeTile(QStringLiteral("Card")) && sheet->typeTile(QStringLiteral("Card"))->isEnabled(); }));
    press(sheet->typeTile(QStringLiteral("Card")));
    ASSERT_TRUE(waitUntil([&] { return sheet->payButton()->isEnabled() && sheet->amountField(QStringLiteral("Card")); }));
    press(sheet->payButton());
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<PaymentForDebtSheet*>() == nullptr; }));
    std::vector<SeenRequest> posts;
    for (const auto& r : w.f.api.server.requests(QStringLiteral("/v1/debt/debt-1")))
        if (r.method == "POST") posts.push_back(r);
    ASSERT_EQ(posts.size(), 1U);
    EXPECT_EQ(posts[0].json().at("payments"),
              (Json::array({{{"amount", 100000}, {"company_payment_type_id", "cpt-cash"}}, {{"amount", 50000}, {"company_payment_type_id", "cpt-card"}}})));
    // The page re-read the repaid debt from the store.
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& d : w.bloc->state().debtsGroups)
            if (d.id == QStringLiteral("debt-1")) return d.paidAmount == Num(150000.0);
        return false;
    }));
}

TEST(DebtsPage, withoutTheDebtPermissionNothingCanBeRepaidOrEdited) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w(smallWindow, false);
    for (auto* repay : w.window->findChildren<QWidget*>(QStringLiteral("debtRepay"))) EXPECT_FALSE(repay->isEnabled());
    press(w.cardOf(QStringLiteral("Dilnoza Karimova")));
    auto* details = w.sheet<DebtDetailsSheet>();
    EXPECT_FALSE(details->findChild<QWidget*>(QStringLiteral("debtDetailsRepay"))->isEnabled());
    EXPECT_FALSE(details->findChild<QWidget*>(QStringLiteral("debtDetailsEdit"))->isEnabled());
}

TEST(DebtsPage, offlineARepaymentShowsTheConnectionDialogAndSendsNothing) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.online = false;
    press(w.cardOf(QStringLiteral("Dilnoza Karimova"))->findChild<QWidget*>(QStringLiteral("debtRepay")));
    ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("debtOfflineDialog")) != nullptr; }));
    EXPECT_EQ(w.window->findChild<PaymentForDebtSheet*>(), nullptr);
    EXPECT_EQ(w.f.api.server.hits(QStringLiteral("/v1/debt/debt-1")), 0);
}

TEST(DebtsPage, aCommentIsEditedOnlineAndSavedOnceTheBackOfficeConfirms) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 0));
    w.f.api.server.route("PUT", QStringLiteral("/v1/debt/debt-1"), [&](const SeenRequest&) {
        QTimer::singleShot(20, [&] { w.f.api.server.push({{"status_code", 200}, {"data", nullptr}, {"correlation_id", "corr-9"}}); });
        return FakeReply::json({{"message", "corr-9"}});
    });
    press(w.cardOf(QStringLiteral("Dilnoza Karimova")));
    auto* details = w.sheet<DebtDetailsSheet>();
    press(details->findChild<QWidget*>(QStringLiteral("debtDetailsEdit")));
    auto* editing = w.sheet<DebtEditingSheet>();
    ASSERT_NE(editing, nullptr);
    ASSERT_TRUE(waitUntil([&] { return editing->controller().state().getDebtStatus == Progress::success; }));
    auto* comment = editing->commentField()->lineEdit();
    comment->selectAll();
    QTest::keyClicks(comment, QStringLiteral("pays on Friday"));
    press(editing->saveButton());
    ASSERT_TRUE(waitUntil([&] { return w.window->findChild<DebtEditingSheet*>() == nullptr; }));
    EXPECT_EQ(w.f.stored(QStringLiteral("debt-1"))->comment, QStringLiteral("pays on Friday"));
    EXPECT_EQ(w.f.api.server.requests(QStringLiteral("/v1/debt/debt-1")).back().json().at("comment"), "pays on Friday");
}

SelectDateRange* dateRangePicker() {
    for (auto* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QStringLiteral("debtDateRange")) return dynamic_cast<SelectDateRange*>(top);
        if (auto* found = top->findChild<QWidget*>(QStringLiteral("debtDateRange"))) return dynamic_cast<SelectDateRange*>(found);
    }
    return nullptr;
}

ClientDebtFilter* openFilter(PageWindow& w) {
    press(w.page->searchBar()->filterButton());
    ClientDebtFilter* panel = nullptr;
    waitUntil([&] { return (panel = w.page->filterPanel()) != nullptr && panel->isVisibleTo(w.window.get()); });
    return panel;
}

CustomButton* filterButton(ClientDebtFilter* panel, const char* name) {
    return panel->findChild<CustomButton*>(QString::fromLatin1(name));
}

QLineEdit* sumEdit(ClientDebtFilter* panel, const char* name) {
    return panel->findChild<CustomTextField*>(QString::fromLatin1(name))->lineEdit();
}

TEST(DebtFilterPanel, aTypedBoundIsItsNumberWithoutBlanksAndAnythingElseIsNoBound) {
    const struct {
        const char* text;
        std::optional<Num> bound;
    } cases[] = {{"1 500", Num(1500)}, {"-2 000", Num(-2000)}, {"12.5", Num(12.5)}, {"-", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ClientDebtFilter::boundOf(QString::fromUtf8(c.text)), c.bound);
    }
}

TEST(DebtFilterPanel, anAmountBoundAppliedNarrowsTheListKeepsTheSearchAndClosesThePanel) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* panel = openFilter(w);
    ASSERT_NE(panel, nullptr);
    // Nothing chosen: nothing to reset, Apply always there.
    EXPECT_FALSE(filterButton(panel, "debtFilterReset")->isEnabled());
    EXPECT_TRUE(filterButton(panel, "debtFilterApply")->isEnabled());
    auto* from = sumEdit(panel, "debtFilterSumFrom");
    from->setFocus();
    QTest::keyClicks(from, QStringLiteral("100000"));
    EXPECT_EQ(from->text(), QStringLiteral("100 000"));
    EXPECT_EQ(panel->edited().sumFrom, Num(100000));
    EXPECT_TRUE(filterButton(panel, "debtFilterReset")->isEnabled());
    press(filterButton(panel, "debtFilterApply"));
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr && w.bloc->state().getDebtsStatus == Progress::success && visibleCards(w) == 1; }));
    EXPECT_EQ(w.bloc->state().filter.sumFrom, Num(100000));
    EXPECT_NE(w.cardOf(QStringLiteral("Dilnoza Karimova")), nullptr);
    // Opened again the panel shows the applied bound; Reset lists everything again.
    panel = openFilter(w);
    EXPECT_EQ(sumEdit(panel, "debtFilterSumFrom")->text(), QStringLiteral("100 000"));
    press(filterButton(panel, "debtFilterReset"));
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr && visibleCards(w) == 3; }));
    EXPECT_FALSE(w.bloc->state().filter.sumFrom);
}

TEST(DebtFilterPanel, theSearchAndTheStatusTabSurviveAnAppliedFilter) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    QTest::keyClicks(w.page->searchBar()->field()->lineEdit(), QStringLiteral("dil"));
    press(w.page->statusTabs()->tabWidgets().at(2));  // not repaid
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.status == ClientDebtStatus::notPaid && w.bloc->state().getDebtsStatus == Progress::success; }));
    auto* panel = openFilter(w);
    QTest::keyClicks(sumEdit(panel, "debtFilterSumTo"), QStringLiteral("200000"));
    press(filterButton(panel, "debtFilterApply"));
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.sumTo == Num(200000) && w.bloc->state().getDebtsStatus == Progress::success; }));
    EXPECT_EQ(w.bloc->state().filter.search, QStringLiteral("dil"));
    EXPECT_EQ(w.bloc->state().filter.status, ClientDebtStatus::notPaid);
}

TEST(DebtFilterPanel, choicesNotAppliedAreGoneOnceThePanelIsClosed) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* panel = openFilter(w);
    QTest::keyClicks(sumEdit(panel, "debtFilterSumFrom"), QStringLiteral("5000"));
    press(w.page->searchBar()->filterButton());
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr; }));
    panel = openFilter(w);
    EXPECT_TRUE(sumEdit(panel, "debtFilterSumFrom")->text().isEmpty());
    EXPECT_FALSE(filterButton(panel, "debtFilterReset")->isEnabled());
    EXPECT_FALSE(w.bloc->state().filter.sumFrom);
}

TEST(DebtFilterPanel, aCustomerAndARepaymentDayNarrowTheListAndComeBackWhenReopened) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* panel = openFilter(w);
    auto* customer = panel->findChild<CustomerSearch*>(QStringLiteral("debtFilterCustomer"));
    ASSERT_NE(customer, nullptr);
    CustomerEntity bobur;
    bobur.id = QStringLiteral("cu-2");
    bobur.firstName = QStringLiteral("Bobur");
    customer->select(bobur);
    // Without a last name the name is the first name and a blank.
    ASSERT_TRUE(panel->edited().selectedClient);
    EXPECT_EQ(panel->edited().selectedClient->key, QStringLiteral("cu-2"));
    EXPECT_EQ(panel->edited().selectedClient->name, QStringLiteral("Bobur "));
    auto* day = panel->findChild<DateSelectOverlay*>(QStringLiteral("debtFilterDate"))->field()->lineEdit();
    day->setFocus();
    QTest::keyClicks(day, QStringLiteral("10.12"));
    EXPECT_FALSE(panel->edited().redumptionDate);  // incomplete
    QTest::keyClicks(day, QStringLiteral(".2026"));
    EXPECT_EQ(panel->edited().redumptionDate, QStringLiteral("10.12.2026"));
    press(filterButton(panel, "debtFilterApply"));
    ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr && w.bloc->state().getDebtsStatus == Progress::success && visibleCards(w) == 1; }));
    EXPECT_NE(w.cardOf(QStringLiteral("Bobur Aliyev")), nullptr);
    panel = openFilter(w);
    EXPECT_EQ(panel->findChild<DateSelectOverlay*>(QStringLiteral("debtFilterDate"))->field()->lineEdit()->text(), QStringLiteral("10.12.2026"));
    EXPECT_EQ(panel->findChild<CustomerSearch*>(QStringLiteral("debtFilterCustomer"))->selected()->id, QStringLiteral("cu-2"));
    // Clearing the customer brings back an empty search field.
    panel->findChild<CustomerSearch*>(QStringLiteral("debtFilterCustomer"))->clear();
    EXPECT_FALSE(panel->edited().selectedClient);
}

TEST(DebtsDateRange, aRangeChosenInTheTitleBarNarrowsTheListAndNamesItsPreset) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    auto* dates = w.page->datesButton();
    EXPECT_EQ(dates->params().text, l10n("DATE_TODAY") + QLatin1Char('\n') + l10n("DEBT_ALL_TIME"));
    press(dates);
    SelectDateRange* picker = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (picker = dateRangePicker()) != nullptr; }));
    picker->pressPreset(2);  // this week: Monday 14 to Friday 18 December
    picker->apply();
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().startDate && w.bloc->state().getDebtsStatus == Progress::success && visibleCards(w) == 1; }));
    EXPECT_EQ(w.bloc->state().startDate->date(), QDate(2026, 12, 14));
    EXPECT_NE(w.cardOf(QStringLiteral("Dilnoza Karimova")), nullptr);
    ASSERT_TRUE(waitUntil([&] { return dates->params().text == l10n("DATE_THIS_WEEK") + QStringLiteral("\n14.12.2026 - 18.12.2026"); }));
}

// Every screen of the debts, readable in Russian and English at both till sizes.
TEST(DebtsPageScreens, everyDebtScreenIsReadableInRussianAndEnglishAtBothTillSizes) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* locale : {"ru", "en"}) {
        Localization::initialize(QString::fromLatin1(locale));
        for (const QSize size : {smallWindow, largeWindow}) {
            const QString tail = QStringLiteral("%1_%2x%3").arg(QString::fromLatin1(locale)).arg(size.width()).arg(size.height());
            SCOPED_TRACE(tail.toStdString());
            PageWindow w(size);
            w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-2"), apiDebt("debt-2", 80000, 30000));
            w.f.api.server.json("GET", QStringLiteral("/v1/debt/debt-1"), apiDebt("debt-1", 150000, 0));
            auto shot = [&](const QString& name) {
                w.settle();
                for (auto* bar : w.window->findChildren<AppFlashBar*>()) bar->dismiss();
                ReadableOptions options;  // a sheet lies over the page on purpose
                for (auto* sheet : w.window->findChildren<ModalSheet*>()) options.mayCover << sheet;
                for (auto* body : w.window->findChildren<QWidget*>(QStringLiteral("DialogBody"))) options.mayCover << body;
                expectReadableAt(*w.window, size, options);
                saveScreen(*w.window, name + u'_' + tail);
            };
            shot(QStringLiteral("debts_list"));
            auto* panel = openFilter(w);
            ASSERT_NE(panel, nullptr);
            shot(QStringLiteral("debts_filter_panel"));
            press(w.page->searchBar()->filterButton());
            ASSERT_TRUE(waitUntil([&] { return w.page->filterPanel() == nullptr; }));
            press(w.page->datesButton());
            ASSERT_TRUE(waitUntil([&] { return dateRangePicker() != nullptr; }));
            {
                // The picker is a dialog window of its own.
                auto* dialog = dateRangePicker()->window();
                w.settle();
                expectReadableAt(*dialog, dialog->size());
                saveScreen(*dialog, QStringLiteral("debts_date_range_") + tail);
            }
            QPointer<QWidget> picker(dateRangePicker());
            closeDialogOf(picker, 0);
            ASSERT_TRUE(waitUntil([&] { return !picker || !picker->isVisible(); }));
            press(w.page->viewSwitch());
            ASSERT_TRUE(waitUntil([&] { return !w.window->findChildren<QWidget*>(QStringLiteral("repaymentCard")).isEmpty(); }));
            shot(QStringLiteral("debts_repayments"));
            press(w.page->viewSwitch());
            ASSERT_TRUE(waitUntil([&] { return visibleCards(w) == 3; }));
            press(w.cardOf(QStringLiteral("Bobur Aliyev")));
            auto* details = w.sheet<DebtDetailsSheet>();
            shot(QStringLiteral("debt_details_repayments"));
            press(details->particularsTab());
            shot(QStringLiteral("debt_details_particulars"));
            press(details->findChild<QWidget*>(QStringLiteral("debtDetailsRepay")));
            auto* pay = w.sheet<PaymentForDebtSheet>();
            ASSERT_TRUE(waitUntil([&] { return pay->typeTile(QStringLiteral("Cash")) && pay->controller().state().debt; }));
            press(pay->typeTile(QStringLiteral("Cash")));
            ASSERT_TRUE(waitUntil([&] { return pay->amountField(QStringLiteral("Cash")) != nullptr; }));
            shot(QStringLiteral("debt_repayment"));
            QPointer<PaymentForDebtSheet> paySheet(pay);
            ModalSheet::of(pay)->close();
            ASSERT_TRUE(waitUntil([&] { return !paySheet || !paySheet->isVisible(); }));
            w.page->edit(w.bloc->state().debtsGroups.front());
            auto* editing = w.sheet<DebtEditingSheet>();
            ASSERT_TRUE(waitUntil([&] { return editing->controller().state().getDebtStatus != Progress::inProgress; }));
            shot(QStringLiteral("debt_editing_online"));
            QPointer<DebtEditingSheet> editSheet(editing);
            ModalSheet::of(editing)->close();
            ASSERT_TRUE(waitUntil([&] { return !editSheet || !editSheet->isVisible(); }));
            w.online = false;
            press(w.cardOf(QStringLiteral("Dilnoza Karimova"))->findChild<QWidget*>(QStringLiteral("debtRepay")));
            ASSERT_TRUE(waitUntil([&] { return anywhere<CommonAlertDialog>(QStringLiteral("debtOfflineDialog")) != nullptr; }));
            shot(QStringLiteral("debt_offline_dialog"));
        }
    }
}

}  // namespace
}  // namespace marvo::test
