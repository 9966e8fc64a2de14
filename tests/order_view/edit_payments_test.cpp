/*
 * Drives the edit of a completed sale through its payments, from a stored order to the request
 * that goes out. The first two tests work on EditOrderBloc without a screen: a sale is completed
 * and sent, edited through a repository over the same database, then sent again as a PUT whose
 * JSON is checked. The last three build EditWindow, which puts the page over a bloc and a stored
 * order, and mix clicks and typed text with events added straight to the bloc. Throughout, the
 * total to cover is 100, and parts fixed at the sale (credit, loyalty balance, certificate,
 * voucher) count towards it but must not move. Bloc state is read after waitUntil or settle,
 * because loading and events need turns of the event loop.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include <map>

#include "../outbound_deliveries/delivery_fixture.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/network/clients/debts/debts_api_client.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/order_view/data/order_repository_impl.h"
#include "features/order_view/presentation/edit_order_bloc.h"
#include "features/order_view/presentation/edit_order_page.h"
#include "features/payment/public/presentation/widgets/payment_types_widget.h"
#include "features/payment/public/presentation/widgets/selected_payment_types_widget.h"
#include "order_view_fixture.h"
#include "shared/data/order_snapshot_entity_mapper.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/number_field_cases.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::order_view;

namespace edit_payments_test {
using order_view::DeletePaymentEvent;
using order_view::SelectPaymentEvent;
using order_view::UpdatePaymentEvent;
namespace {

// The id is what tests and stored payments match on, as company_payment_type_id in the sent JSON;
// kind goes into the separate paymentTypeId. The name is just the id in capitals. The cash flag
// matters for overpaying: 100 in cash beside a 30 certificate can be saved with change, while 100
// on a card beside a 40 debt cannot.
PaymentTypeEntity aType(const char* typeId, const char* kind, bool cash = false) {
    PaymentTypeEntity t;
    t.id = QString::fromLatin1(typeId);
    t.name = QString::fromLatin1(typeId).toUpper();
    t.paymentTypeId = QString::fromLatin1(kind);
    t.isCashPaymentType = cash;
    return t;
}

// The fourth flag is the right to change payments: the tab test passes false there for its case
// without the right.
const EditPermissions everything{true, true, true, true};

// For checks that something did not change, where there is no condition to hand to waitUntil.
// Without these turns such a check could pass merely because the events had not been handled yet.
void settle() {
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A failed ASSERT leaves this helper but not the calling test, which goes on after the click that
// did not happen.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// In each case cash + debt + balancePart makes 100, for example 30 + 40 + 30. loyalty and
// balancePart differ where the loyalty payment exceeds the total: of 130 taken, 100 counts.
struct PartCase {
    const char* name;
    double cash;     // paid in cash, of the total of 100
    double debt;     // left on credit
    double loyalty;  // taken from the customer's loyalty balance
    double balancePart;  // what of it counts towards the total
};

// A sale of 100 paid partly on credit or from the loyalty balance, edited for its comment alone:
// the edit can be saved as it stands, the stored payments and debt stay, and the edit the back
// office receives names the same payments.
TEST(EditOrderPayments, aSaleOnCreditOrBalanceEditedForItsCommentKeepsItsMoney) {
    Localization::initialize(QStringLiteral("en"));
    const std::vector<PartCase> cases = {
        {"on credit", 60, 40, 0, 0},
        {"from the loyalty balance", 70, 0, 30, 30},
        {"on credit and from the balance", 30, 40, 30, 30},
        {"a loyalty payment above the total", 0, 0, 130, 100},
    };
    // Each case gets its own fixture, so the order id o-1 can be used again and the server's count
    // of PUT requests starts from zero.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        // The reply must name the order that was sent, so the id is read back from the request
        // body; the create operation is expected to succeed on that verdict.
        f.api.server.route("POST", QStringLiteral("/v2/order-offline"), [](const SeenRequest& r) {
            return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
        });
        // Sold to a customer the back office knows: a debt needs a debtor.
        runSync(f.d.db->dao<CustomerDao>().put(aCustomer(QStringLiteral("cu-1"), {QStringLiteral("+998901112233")}, 1700000000000)));
        OrderSnapshot sale = aSale(QStringLiteral("o-1"), {saleLine(QStringLiteral("p-1"))}, QStringLiteral("cu-1"));
        sale.isPaid = true;
        // A reference into the snapshot, so the changes below land in the sale itself. With no
        // cash the record is removed, not set to 0: a sale paid wholly from the balance has an
        // empty payment list, and the sent list is expected to be empty too.
        auto& payments = *sale.orderDetail->orderPayments;
        if (c.cash > 0) payments[0].paidAmount = c.cash;
        else payments.clear();
        if (c.debt > 0) {
            OrderDebtRecord debt;
            debt.id = QStringLiteral("D-o-1");
            debt.orderId = QStringLiteral("o-1");
            debt.amount = c.debt;
            sale.debt = debt;
        }
        // Left unset when there is none, so the sale carries no loyalty payment instead of one of
        // 0.
        if (c.loyalty > 0) sale.orderDetail->loyaltyPayment = c.loyalty;
        f.complete(sale);
        f.pass();
        {
            // The create has to be through before the edit starts. The stored error text is
            // printed because a refused create would otherwise show up much later as a missing
            // PUT.
            const auto create = f.d.byKey(QStringLiteral("order:create:o-1"));
            ASSERT_TRUE(create);
            ASSERT_EQ(create->status, OutboundOperationStatus::succeeded)
                << create->lastErrorMessage.value_or(QString()).toStdString() << " " << create->lastErrorData.value_or(QString()).toStdString();
        }
        // Read back from the database, not taken from the snapshot built above: it is both what
        // the screen is opened with and what the saved order is compared to at the end.
        const auto before = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
        ASSERT_TRUE(before);

        DebtsApiClient debts{*f.api.client, f.api.urls.baseUrlFor()};
        auto repo = std::make_shared<OrderRepositoryImpl>(OrderRepositoryImpl::Parts{*f.d.db, f.intents, debts, f.time.clock(), {}});
        EditOrderBloc bloc(repo, dbOrderToEntity(*before), {aType("cash", "cash-kind", true), aType("card", "card-kind")}, {}, 0,
                           everything);
        // The payments arrive in the state after construction, so a check made at once could see
        // an empty selection. payAmount includes the fixed parts: 60 in cash and 40 on credit give
        // 100.
        ASSERT_TRUE(waitUntil([&] { return bloc.state().payAmount > 0; }));
        EXPECT_DOUBLE_EQ(bloc.state().payAmount, 100);
        EXPECT_TRUE(bloc.state().canSave) << "the order's own payments with its debt and balance parts cover it";
        // The parts are there, fixed: neither an amount typed over them nor a removal changes them.
        std::map<QString, double> parts;
        // The credit and balance parts sit among the chosen payments under the ids "debt" and
        // "balance", next to the real payment types. Collecting them in a map lets one comparison
        // catch a missing part, a wrong amount and a part that should not be there.
        for (const auto& [type, amount] : bloc.state().selected)
            if (type.id == QStringLiteral("debt") || type.id == QStringLiteral("balance")) {
                parts[*type.id] = amount;
                EXPECT_EQ(type.isEditable, false);
                EXPECT_EQ(type.isRemovable, false);
                // Sent to the bloc directly, so the refusal has to come from the bloc and not from
                // a read-only field or an absent button.
                bloc.add(UpdatePaymentEvent{type, 0});
                bloc.add(DeletePaymentEvent{type});
            }
        std::map<QString, double> expectedParts;
        if (c.debt > 0) expectedParts[QStringLiteral("debt")] = c.debt;
        if (c.balancePart > 0) expectedParts[QStringLiteral("balance")] = c.balancePart;
        EXPECT_EQ(parts, expectedParts);
        // The refused events must have been handled before the sum is read again, else an
        // unchanged 100 proves nothing.
        settle();
        EXPECT_DOUBLE_EQ(bloc.state().payAmount, 100) << "the parts are as they were";
        {
            // The whole 100 typed onto the card pays the credit and balance parts twice: no Save.
            EditOrderBloc moved(repo, dbOrderToEntity(*before), {aType("cash", "cash-kind", true), aType("card", "card-kind")},
                                {}, 0, everything);
            ASSERT_TRUE(waitUntil([&] { return moved.state().payAmount > 0; }));
            moved.add(DeletePaymentEvent{aType("cash", "cash-kind", true)});
            // The card has not been selected before; the amount alone is expected to bring it in.
            // With 40 on credit, 100 on the card makes 140, and a card gives no change.
            moved.add(UpdatePaymentEvent{aType("card", "card-kind"), 100});
            settle();
            EXPECT_FALSE(moved.state().canSave);
            // What is left once the fixed parts are taken off: 60 in the first case, 100 - 40 - 30
            // = 30 in the third, and 0 in the last, where the balance covers the whole total.
            moved.add(UpdatePaymentEvent{aType("card", "card-kind"), 100 - c.debt - c.balancePart});
            settle();
            EXPECT_TRUE(moved.state().canSave) << "the card takes the cash part";
        }

        std::vector<EditOrderEffect> effects;
        // Listening starts before the save event is added, so the effect cannot be missed. The
        // first effect has to be OrderEdited; an error effect coming first fails the test.
        auto listening = bloc.listenEffects([&](const EditOrderEffect& e) { effects.push_back(e); });
        bloc.add(SetEditComment{QStringLiteral("Collected on Friday")});
        bloc.add(EditOrder{});
        ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
        ASSERT_TRUE(std::holds_alternative<OrderEdited>(effects[0]));

        const auto after = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
        EXPECT_EQ(after->orderDetail->comment, QStringLiteral("Collected on Friday"));
        // Whole records are compared, not just amounts, so a payment deleted and written again
        // under a new id would fail here.
        EXPECT_EQ(after->orderDetail->orderPayments, before->orderDetail->orderPayments) << "the same payment records";
        EXPECT_EQ(after->debt, before->debt);
        EXPECT_EQ(after->orderDetail->loyaltyPayment, before->orderDetail->loyaltyPayment);

        const QString path = QStringLiteral("/v2/order/o-1");
        // The answer is set up before the pass that sends the edit. The earlier pass carried the
        // create, so this one should add exactly one PUT.
        answerOverSocket(f.api.server, "PUT", path, 200);
        f.pass();
        EXPECT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, OutboundOperationStatus::succeeded);
        EXPECT_EQ(f.d.byKey(QStringLiteral("order:edit:o-1"))->status, OutboundOperationStatus::succeeded);
        ASSERT_EQ(f.api.server.hits(path), 1);
        const Json sent = f.api.server.requests(path).front().json();
        EXPECT_EQ(sent["comment"], "Collected on Friday");
        Json paid = Json::array();
        // Reduced to pairs of type and amount, so other fields of a payment do not matter here.
        // The credit and balance parts must not appear among them: the first case sends [["cash",
        // 60]] although 100 is covered.
        for (const auto& p : sent["order_payments"]) paid.push_back({p["company_payment_type_id"], p["paid_amount"]});
        const Json expected = c.cash > 0 ? Json::array({Json::array({"cash", c.cash})}) : Json::array();
        EXPECT_EQ(paid, expected);
    }
}

// giftCardId is set for the certificate and empty for the voucher, so both a present and an absent
// card id have to survive the edits.
struct FixedPaymentCase {
    const char* name;
    bool certificate;  // else a voucher
    std::optional<qint64> giftCardId;
};

// Amounts of the same type are added up, so a payment split into two records still shows its full
// sum, and the order of the records does not matter.
std::map<std::string, double> paidByType(const Json& sent) {
    std::map<std::string, double> out;
    for (const auto& p : sent["order_payments"]) out[p["company_payment_type_id"].get<std::string>()] += p["paid_amount"].get<double>();
    return out;
}

// Finds a chosen payment by type id and returns a copy with the current amount put into
// initialAmount, so callers get the type's flags and its amount in one value. Empty when the type
// is not chosen.
std::optional<PaymentTypeEntity> chosen(const EditOrderState& s, const char* typeId) {
    for (const auto& [type, amount] : s.selected)
        if (type.id == QString::fromLatin1(typeId)) {
            PaymentTypeEntity t = type;
            t.initialAmount = Num(amount);
            return t;
        }
    return std::nullopt;
}

// A sale of 100: 70 in cash and 30 paid with a gift certificate (or a voucher). A cashier with
// "payment-type" edits it twice: first the cash goes onto the card, then the cashier tries to move
// the certificate's money to cash. After each edit the certificate payment is the one sold (its id,
// flag, gift card and amount), it stays fixed on the screen, and the edit the back office receives
// carries it at 30.
TEST(EditOrderPayments, aCertificateOrVoucherStaysAsPaidThroughEveryEdit) {
    Localization::initialize(QStringLiteral("en"));
    const std::vector<FixedPaymentCase> cases = {{"a gift certificate", true, 5551}, {"a voucher", false, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineFixture f;
        f.api.server.route("POST", QStringLiteral("/v2/order-offline"), [](const SeenRequest& r) {
            return FakeReply::json(offlineVerdict(QString::fromStdString(r.json()["orders"][0]["order_id"].get<std::string>())));
        });
        OrderSnapshot sale = aSale(QStringLiteral("o-1"));
        sale.isPaid = true;
        auto& payments = *sale.orderDetail->orderPayments;
        payments[0].paidAmount = 70;
        // Copied after the cash was set to 70, so it shares the order's other payment fields and
        // differs in what is set below. It is kept as the expected record for the comparisons
        // after both edits.
        OrderPaymentRecord gift = payments[0];
        gift.id = QStringLiteral("pay-gift");
        gift.companyPaymentTypeId = QStringLiteral("gift");
        gift.companyPaymentType->name = QStringLiteral("Gift certificate");
        gift.paidAmount = 30;
        gift.giftCardId = c.giftCardId;
        // The flag that does not apply is left unset, not false, and since whole records are
        // compared an edit that filled it in would be noticed.
        gift.isCertificate = c.certificate ? std::optional<bool>(true) : std::nullopt;
        gift.isVoucher = c.certificate ? std::nullopt : std::optional<bool>(true);
        payments.push_back(gift);
        f.complete(sale);
        f.pass();
        ASSERT_EQ(f.d.byKey(QStringLiteral("order:create:o-1"))->status, OutboundOperationStatus::succeeded);
        const QString path = QStringLiteral("/v2/order/o-1");
        // Set once for both edits; the hits on this path go from 1 to 2.
        answerOverSocket(f.api.server, "PUT", path, 200);

        DebtsApiClient debts{*f.api.client, f.api.urls.baseUrlFor()};
        auto repo = std::make_shared<OrderRepositoryImpl>(OrderRepositoryImpl::Parts{*f.d.db, f.intents, debts, f.time.clock(), {}});
        const std::vector<PaymentTypeEntity> offered = {aType("cash", "cash-kind", true), aType("card", "card-kind"),
                                                        aType("gift", "gift-kind")};
        // Reads the database on each call and returns a list, so a lost certificate and a
        // duplicated one both differ from the single expected record.
        auto storedGift = [&] {
            const auto o = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
            std::vector<OrderPaymentRecord> out;
            for (const auto& p : *o->orderDetail->orderPayments)
                if (p.companyPaymentTypeId == QStringLiteral("gift")) out.push_back(p);
            return out;
        };
        ASSERT_EQ(storedGift(), std::vector<OrderPaymentRecord>{gift});

        // One edit: `move` changes the payments on a fresh screen of the stored order, then Save.
        auto edit = [&](const std::function<void(EditOrderBloc&)>& move, const char* to) {
            const auto stored = runSync(f.d.db->dao<OrderDao>().get(QStringLiteral("o-1")));
            EditOrderBloc bloc(repo, dbOrderToEntity(*stored), offered, {}, 0, everything);
            ASSERT_TRUE(waitUntil([&] { return bloc.state().payAmount > 0; }));
            const auto fixed = chosen(bloc.state(), "gift");
            ASSERT_TRUE(fixed);
            EXPECT_EQ(fixed->isEditable, false);
            EXPECT_EQ(fixed->isRemovable, false);
            EXPECT_EQ(fixed->giftCardId, c.giftCardId);
            move(bloc);
            // canSave alone is not enough to wait for, as an order that has not been touched can
            // be saved too. Requiring the new type among the chosen ones shows that the move has
            // begun to take effect.
            ASSERT_TRUE(waitUntil([&] { return chosen(bloc.state(), to).has_value() && bloc.state().canSave; }));
            EXPECT_DOUBLE_EQ(chosen(bloc.state(), "gift")->initialAmount.toDouble(), 30) << "the certificate kept its amount";
            std::vector<EditOrderEffect> effects;
            auto listening = bloc.listenEffects([&](const EditOrderEffect& e) { effects.push_back(e); });
            bloc.add(EditOrder{});
            ASSERT_TRUE(waitUntil([&] { return !effects.empty(); }));
            ASSERT_TRUE(std::holds_alternative<OrderEdited>(effects[0]));
        };

        edit([&](EditOrderBloc& b) {
            // No amount is given for the card: selecting it has to fill in what is left, 100 - 30
            // = 70, which the sent payments confirm.
            b.add(DeletePaymentEvent{offered[0]});
            b.add(SelectPaymentEvent{offered[1]});
        }, "card");
        EXPECT_EQ(storedGift(), std::vector<OrderPaymentRecord>{gift}) << "after the first edit";
        f.pass();
        ASSERT_EQ(f.api.server.hits(path), 1);
        EXPECT_EQ(paidByType(f.api.server.requests(path)[0].json()),
                  (std::map<std::string, double>{{"card", 70}, {"gift", 30}}));

        // The certificate's money typed away, the certificate removed, chosen again: nothing moves it.
        edit([&](EditOrderBloc& b) {
            const auto fixed = *chosen(b.state(), "gift");
            b.add(UpdatePaymentEvent{fixed, 0});
            b.add(DeletePaymentEvent{fixed});
            b.add(SelectPaymentEvent{offered[2]});
            // offered[2] is the plain type from the offered list, without the flags that mark the
            // chosen one as fixed. The refusal must therefore rest on what the bloc itself holds,
            // not on the flags in the event.
            b.add(UpdatePaymentEvent{offered[2], 0});
            b.add(DeletePaymentEvent{offered[1]});
            b.add(SelectPaymentEvent{offered[0]});
            // 100 in cash on top of the fixed 30 makes 130. Cash may exceed the total, so the
            // order can be saved, and the surplus is sent as the returned amount.
            b.add(UpdatePaymentEvent{offered[0], 100});
        }, "cash");
        EXPECT_EQ(storedGift(), std::vector<OrderPaymentRecord>{gift}) << "after the second edit";
        f.pass();
        ASSERT_EQ(f.api.server.hits(path), 2);
        // The paid amount stays at the 100 handed over; the 30 of change is not taken off it but
        // sent separately.
        EXPECT_EQ(paidByType(f.api.server.requests(path)[1].json()),
                  (std::map<std::string, double>{{"cash", 100}, {"gift", 30}}));
        const Json cash = f.api.server.requests(path)[1].json()["order_payments"];
        for (const auto& p : cash)
            if (p["company_payment_type_id"] == "cash") EXPECT_EQ(p["returned_amount"], 30) << "30 back in change";
    }
}

// The edit screen of a sale of 100: 60 in cash, 40 on credit.
struct EditWindow {
    OrderViewFixture f;
    std::shared_ptr<EditOrderBloc> bloc;
    QWidget window;
    EditOrderPage* page = nullptr;
    // Empty until the page reports that it is finished, then whether the order was saved.
    // Comparing it with true is false in both other cases.
    std::optional<bool> done;

    // `certificate`: 20 of the cash's 60 was paid with a gift certificate.
    EditWindow(std::vector<PaymentTypeEntity> offered, EditPermissions permissions, bool certificate = false) {
        OrderSnapshot order = soldOrder(QStringLiteral("O1"), true);
        order.orderDetail->orderPayments->resize(1);
        auto& cash = (*order.orderDetail->orderPayments)[0];
        cash.companyPaymentTypeId = QStringLiteral("cash");
        cash.companyPaymentType->id = QStringLiteral("cash");
        cash.paidAmount = 60;
        if (certificate) {
            // The certificate takes 20 out of the cash, so the sum stays the same: 40 + 20 + 40 on
            // credit = 100.
            cash.paidAmount = 40;
            OrderPaymentRecord gift = cash;
            gift.id = QStringLiteral("pay-gift");
            gift.companyPaymentTypeId = QStringLiteral("gift");
            gift.companyPaymentType->id = QStringLiteral("gift");
            gift.companyPaymentType->name = QStringLiteral("Gift certificate");
            gift.paidAmount = 20;
            gift.isCertificate = true;
            order.orderDetail->orderPayments->push_back(gift);
        }
        order.debt->amount = 40;
        // Stored before the bloc is built from the same snapshot, so that a save finds the order
        // in the database.
        f.store(order);
        bloc = std::make_shared<EditOrderBloc>(f.repo, dbOrderToEntity(order), std::move(offered), std::vector<UserEntity>{}, 0,
                                               permissions);
        page = new EditOrderPage(bloc, QStringLiteral("UZS"), [this](bool saved) { done = saved; });
        layout::Column{page}.attachTo(&window);
        window.resize(768, 1000);
        window.show();
        waitUntil([&] { return bloc->state().payAmount > 0; });
        // Tab 1 holds the payments. It has to be the current tab of a shown window for the
        // visibility check on the credit field, and the turns of the event loop after it let the
        // layout finish.
        page->showTab(1);
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
    }
};

// Without "payment-type" the payments tab is empty and the sale keeps its payments; with it the
// QR service's type, the two system types and a type kept off the payment screen are not offered.
TEST(EditOrderPaymentsTab, emptyWithoutTheRightAndNoQrOrSystemTypeOffered) {
    Localization::initialize(QStringLiteral("en"));
    PaymentTypeEntity hidden = aType("hidden", "hidden-kind");
    hidden.dontShowInMakePayment = true;
    // The ids are labels for the lookups below; what sets the QR and system types apart from the
    // card is their kind. The last type has an ordinary kind and is kept out by its flag.
    const std::vector<PaymentTypeEntity> offered = {aType("cash", "cash-kind", true), aType("card", "card-kind"),
                                                    aType("qr", "a2ed9cff-9576-432f-849b-7bbcc2fed645"),
                                                    aType("system-a", "86eb2a13-0a4e-410f-8bfd-759427b11a80"),
                                                    aType("system-b", "5070b973-97a7-4400-8263-edf5f8b224e2"), hidden};
    {
        SCOPED_TRACE("with the right");
        EditWindow w(offered, everything);
        // Two separate lookups: amountField finds a payment that is chosen, typeTile one that is
        // offered. Cash is both, the card only offered, and the part on credit only chosen.
        EXPECT_NE(w.page->amountField(QStringLiteral("cash")), nullptr) << "the cash paid is chosen";
        EXPECT_NE(w.page->typeTile(QStringLiteral("cash")), nullptr);
        EXPECT_NE(w.page->typeTile(QStringLiteral("card")), nullptr);
        EXPECT_EQ(w.page->amountField(QStringLiteral("card")), nullptr) << "the card is offered, not chosen";
        for (const char* notOffered : {"qr", "system-a", "system-b", "hidden", "debt"})
            EXPECT_EQ(w.page->typeTile(QString::fromLatin1(notOffered)), nullptr) << notOffered;
        auto* debt = w.page->amountField(QStringLiteral("debt"));
        ASSERT_NE(debt, nullptr) << "the part on credit is shown";
        EXPECT_TRUE(debt->isVisible());
        EXPECT_TRUE(debt->isReadOnly());
        EXPECT_EQ(debt->text(), QStringLiteral("40"));
        // Money typed onto the QR type goes nowhere.
        w.bloc->add(UpdatePaymentEvent{offered[2], 60});
        w.bloc->add(SelectPaymentEvent{offered[3]});
        settle();
        for (const auto& [type, amount] : w.bloc->state().selected)
            EXPECT_TRUE(type.id == QStringLiteral("debt") || type.id == QStringLiteral("cash")) << type.id->toStdString();
    }
    {
        SCOPED_TRACE("without the right");
        EditWindow w(offered, {true, true, true, false});
        // (The tiles are no QObject classes of their own: told apart by their C++ type.)
        for (auto* child : w.page->findChildren<QWidget*>()) {
            EXPECT_EQ(dynamic_cast<PaymentTypeTile*>(child), nullptr);
            EXPECT_EQ(dynamic_cast<SelectedPaymentTypeTile*>(child), nullptr);
        }
        // Nothing the cashier sends changes a payment; the sale is saved with the ones it had.
        w.bloc->add(UpdatePaymentEvent{offered[1], 60});
        w.bloc->add(DeletePaymentEvent{offered[0]});
        settle();
        // The cash and the part on credit: the card did not come in and the cash was not removed.
        EXPECT_EQ(w.bloc->state().selected.size(), 2U);
        EXPECT_TRUE(w.bloc->state().canSave);
        const auto before = w.f.stored(QStringLiteral("O1"));
        w.bloc->add(SetEditComment{QStringLiteral("Collected on Friday")});
        // Saved by a click on the page's own button, so the path from the button through the bloc
        // to the page's callback is covered too.
        press(w.page->saveButton());
        ASSERT_TRUE(waitUntil([&] { return w.done == true; }));
        const auto after = w.f.stored(QStringLiteral("O1"));
        EXPECT_EQ(after->orderDetail->comment, QStringLiteral("Collected on Friday"));
        EXPECT_EQ(after->orderDetail->orderPayments, before->orderDetail->orderPayments);
    }
}

// The payments tab draws the payment screen's tiles: the offered types to choose from and the
// chosen ones with their amounts. A gift certificate and the part on credit stay as sold (no
// typing, no removing); the tiles are disabled while the payments cover the total, and the
// summary says what is left to pay.
TEST(EditOrderPaymentsTab, aCertificateStaysAsSoldAndTheTilesFollowWhatIsLeftToPay) {
    Localization::initialize(QStringLiteral("en"));
    const std::vector<PaymentTypeEntity> offered = {aType("cash", "cash-kind", true), aType("card", "card-kind")};
    EditWindow w(offered, everything, true);
    auto* chosen = w.page->chosenPayments();
    ASSERT_NE(chosen, nullptr);
    for (const char* fixed : {"gift", "debt"}) {
        SCOPED_TRACE(fixed);
        auto* tile = chosen->tile(QString::fromLatin1(fixed));
        ASSERT_NE(tile, nullptr);
        EXPECT_TRUE(tile->field()->isReadOnly());
        // For a fixed payment the remove button does not exist at all, which is why the lookup
        // expects null and not a disabled button.
        EXPECT_EQ(tile->findChild<QWidget*>(QStringLiteral("removePayment")), nullptr);
    }
    EXPECT_EQ(chosen->tile(QStringLiteral("gift"))->field()->text(), QStringLiteral("20"));
    auto* cash = chosen->tile(QStringLiteral("cash"));
    ASSERT_NE(cash, nullptr);
    EXPECT_FALSE(cash->field()->isReadOnly());
    auto* remaining = w.page->findChild<QLabel*>(QStringLiteral("editOrderRemaining"));
    ASSERT_NE(remaining, nullptr);
    EXPECT_EQ(remaining->text(), QStringLiteral("0 UZS"));
    for (const char* id : {"cash", "card"}) EXPECT_TRUE(w.page->typeTile(QString::fromLatin1(id))->args().isDisabled) << id;
    // The cash taken away: 40 left to pay, and the card takes it.
    press(cash->findChild<QWidget*>(QStringLiteral("removePayment")));
    ASSERT_TRUE(waitUntil([&] { return w.page->amountField(QStringLiteral("cash")) == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return remaining->text() == QStringLiteral("40 UZS"); })) << remaining->text().toStdString();
    ASSERT_FALSE(w.page->typeTile(QStringLiteral("card"))->args().isDisabled);
    EXPECT_FALSE(w.bloc->state().canSave);
    press(w.page->typeTile(QStringLiteral("card")));
    ASSERT_TRUE(waitUntil([&] { return w.page->amountField(QStringLiteral("card")) != nullptr; }));
    // The click alone filled in the 40 that was left, with nothing typed.
    EXPECT_EQ(w.page->amountField(QStringLiteral("card"))->text(), QStringLiteral("40"));
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().canSave; }));
    EXPECT_EQ(remaining->text(), QStringLiteral("0 UZS"));
    EXPECT_EQ(w.page->amountField(QStringLiteral("gift"))->text(), QStringLiteral("20")) << "the certificate kept its amount";
}

// The cash of an edited sale typed with the table of texts an amount field meets: the payment is
// the number typed; any other text stays as typed, is said, and counts for nothing (it paid the
// digits left once a letter or a minus was dropped).
TEST(EditOrderPaymentsTab, theCashTakesTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    const std::vector<PaymentTypeEntity> offered = {aType("cash", "cash-kind", true), aType("card", "card-kind")};
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        // A new window for each text, so a message or an amount from the previous case cannot pass
        // for this one's.
        EditWindow w(offered, everything);
        FormattedLineEdit* cash = w.page->amountField(QStringLiteral("cash"));
        ASSERT_NE(cash, nullptr);
        typeCase(cash, c.text);
        settle();
        // -1 means that cash is not chosen at all, which keeps it apart from 0, cash chosen but
        // counting for nothing. A refused text is expected to give 0, so the payment must stay on
        // the screen.
        const auto paid = [&] {
            for (const auto& [type, amount] : w.bloc->state().selected)
                if (type.id == QStringLiteral("cash")) return amount;
            return -1.0;
        };
        // A value here means the text is to be accepted as that number, and the checks for a
        // refusal are skipped. Otherwise the message, the kept text and the zero payment are
        // checked.
        if (const auto taken = takenFrom(c, 0)) {
            EXPECT_EQ(paid(), *taken);
            continue;
        }
        bool told = false;
        // Several bars may be present, so one with the expected message is enough.
        for (auto* bar : w.window.findChildren<AppFlashBar*>()) told = told || bar->message() == refusalTextFrom(c, 0);
        EXPECT_TRUE(told);
        EXPECT_EQ(separatorBlind(cash->text()), separatorBlind(c.text)) << "as typed";
        EXPECT_EQ(paid(), 0) << "it counts for nothing";
        // With the cash at 0 the 40 on credit is what remains, which does not cover 100.
        EXPECT_FALSE(w.bloc->state().canSave);
    }
}

}  // namespace
}  // namespace edit_payments_test
