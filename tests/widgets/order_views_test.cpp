/*
 * Tests the pieces that show an order: payment and detail cards, delivery status, list rows,
 * product lines, marking codes and the gift card field. Much of it first checks free functions
 * that turn an order into plain card data or numbers, then builds the widget and finds its
 * children by object name. Small builders at the top make orders with just the fields a case
 * needs, and a fake snapshot reader stands in for a session, with a null reader meaning there is
 * none.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QPainter>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/services/localization/localization.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/components/order/order_item_widget.h"
#include "shared/presentation/components/order/order_sections.h"
#include "shared/presentation/components/order/product_item.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/outbound_status_views.h"

using namespace marvo;

namespace {
// When no returned amount is given, the field keeps the entity's own default instead of being set
// to a number here.
OrderPaymentEntity payment(const QString& typeName, double paid, std::optional<double> returned = std::nullopt,
                           const QString& typeId = QStringLiteral("cash-type")) {
    OrderPaymentEntity p;
    p.companyPaymentType.name = typeName;
    p.companyPaymentType.paymentTypeId = typeId;
    p.paidAmount = paid;
    if (returned) p.returnedAmount = *returned;
    return p;
}

// Always fills in the detail, even with no payments. A bare OrderEntity{} is what stands for an
// order without detail.
OrderEntity orderWith(std::vector<OrderPaymentEntity> payments) {
    OrderEntity o;
    o.orderDetail = OrderDetailEntity{};
    o.orderDetail->orderPayments = std::move(payments);
    return o;
}

QString labelText(const QWidget& w, const char* name) {
    auto* l = w.findChild<QLabel*>(QLatin1String(name));
    return l ? l->text() : QStringLiteral("<none>");
}

// A reader whose snapshots the test publishes.
class FakeReader : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot now;
    Stream<OutboundStatusSnapshot> stream;
    OutboundStatusSnapshot current() const override { return now; }
    Stream<OutboundStatusSnapshot> snapshots() const override { return stream; }
    // The current value is set before the stream is fed, so a listener that calls current() while
    // being notified sees the same snapshot. Assigning to now directly changes the value without
    // notifying listeners.
    void publish(OutboundStatusSnapshot s) {
        now = s;
        stream.add(s);
    }
};
}  // namespace

TEST(PaymentsSection, cardsForEachKindOfPayment) {
    struct Expected {
        QString title;
        double amount;
        // Compared with whether the card has a valueColor at all; the colour itself is not
        // checked.
        bool red;
    };
    struct Case {
        const char* what;
        OrderEntity order;
        std::vector<Expected> cards;
    };
    // The debt itself is 0 here, so the 50000 on the credit card can come only from the repayment.
    OrderEntity credit = orderWith({payment("Карта", 70000)});
    credit.debt = DebtEntity{};
    credit.debt->amount = 0;
    credit.debtPayments = std::vector<DebtPayment>{DebtPayment{.id = "r1", .amount = 50000}};
    OrderEntity cashback = orderWith({payment("Наличные", 10000)});
    cashback.orderDetail->withCashback = 0;
    OrderEntity balance = orderWith({});
    balance.orderDetail->withCashback = 3000;
    // In the first case 100000 was paid and 20000 given back, which makes a second card for the
    // change. The same sums under the name "Cash" make no such card. With two cash payments the
    // last one decides: it returned 0, so the 1000 returned by the first is not shown.
    const std::vector<Case> cases{
        {"cash with change", orderWith({payment("Наличные", 100000, 20000)}),
         {{"Наличные", 100000, false}, {l10n("PAYMENT_CHANGE"), 20000, true}}},
        {"change only for the cash name", orderWith({payment("Cash", 100000, 20000)}), {{"Cash", 100000, false}}},
        {"last cash payment gives the change",
         orderWith({payment("Наличные", 5000, 1000), payment("Наличные", 5000, 0)}),
         {{"Наличные", 5000, false}, {"Наличные", 5000, false}}},
        {"credit from the first repayment", credit, {{"Карта", 70000, false}, {l10n("PAYMENT_ON_CREDIT"), 50000, false}}},
        {"no balance card for zero cashback", cashback, {{"Наличные", 10000, false}}},
        {"balance card", balance, {{l10n("PAYMENT_BALANCE"), 3000, false}}},
        {"no detail", OrderEntity{}, {}},
    };
    for (const Case& c : cases) {
        const auto cards = paymentCardsOf(c.order);
        // Stops the test on a wrong count, because the loop below indexes both lists with the same
        // i.
        ASSERT_EQ(cards.size(), c.cards.size()) << c.what;
        for (std::size_t i = 0; i < cards.size(); ++i) {
            EXPECT_EQ(cards[i].title, c.cards[i].title) << c.what;
            EXPECT_DOUBLE_EQ(cards[i].amount, c.cards[i].amount) << c.what;
            EXPECT_EQ(cards[i].valueColor.has_value(), c.cards[i].red) << c.what;
        }
    }
    // This payment replaces the helper's default type id with its own, and its single card must
    // carry the marvoPay mark together with the card icon.
    const auto qr = paymentCardsOf(orderWith({payment("Payme", 1, std::nullopt,
                                                      "a2ed9cff-9576-432f-849b-7bbcc2fed645")}));
    ASSERT_EQ(qr.size(), 1u);
    EXPECT_TRUE(qr[0].marvoPay);
    EXPECT_EQ(qr[0].icon, PaymentCard::Icon::card);

    PaymentsSection section(orderWith({payment("Наличные", 100000, 20000)}));
    // One tile for the payment and one for its change, matching the card list for the same order.
    EXPECT_EQ(section.findChildren<QWidget*>("PaymentDetails").size(), 2);
}

TEST(DetailsSection, cardsFollowTheOrderAndTheFinancesFlag) {
    OrderEntity o;
    o.displaySoldAt = QStringLiteral("2024-03-12 14:25:07");
    o.orderDetail = OrderDetailEntity{};
    o.orderDetail->shiftId = 42;
    o.orderDetail->comment = QStringLiteral("первая строка\nвторая");
    o.orderDetail->customer = OrderCustomerEntity{};
    o.orderDetail->customer->name = QString();
    o.orderDetail->customer->phoneNumbers = std::vector<QString>{"+998901234567"};
    // Reduces the cards to their label keys, so one comparison covers both which cards exist and
    // their order.
    const auto keys = [](const std::vector<DetailCard>& cards) {
        QStringList out;
        for (const auto& c : cards) out << c.labelKey;
        return out;
    };
    // The shift id 42 is already set on the order, so its absence from the keys is due to the
    // false flag and not to missing data.
    const auto hidden = detailCardsOf(o, QStringLiteral("Касса 1"), false, "UZS");
    EXPECT_EQ(keys(hidden), (QStringList{"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_DESCRIPTION"}))
        << "no cashbox or shift without finances; no client card for an empty name";
    // The stored "2024-03-12 14:25:07" is turned into day.month.year, with a bar before the time.
    EXPECT_EQ(hidden.front().value, QStringLiteral("12.03.2024 | 14:25:07"));
    // The line break in the comment becomes a space, which keeps the card text on one line.
    EXPECT_EQ(hidden.back().value, QStringLiteral("первая строка вторая"));
    EXPECT_EQ(hidden.back().width, 640);

    // The same order is reused with a client name and a cashback income, and this time the
    // finances flag is true. Four cards join the three from before.
    o.orderDetail->customer->name = QStringLiteral("Алишер");
    o.orderDetail->loyaltyBalanceIncome = 2500;
    const auto shown = detailCardsOf(o, QStringLiteral("Касса 1"), true, "UZS");
    EXPECT_EQ(keys(shown), (QStringList{"ORDER_DATE_TIME", "ORDER_SHOP", "ORDER_CLIENT", "ORDER_CASHBOX",
                                        "ORDER_CASHBOX_SHIFT", "ORDER_CASHBACK", "ORDER_DESCRIPTION"}));
    // The indexes rely on the key order checked just above: 2 is the client, 4 the shift and 5 the
    // cashback.
    EXPECT_EQ(shown[2].secondLine, QStringLiteral("+998901234567"));
    EXPECT_EQ(shown[4].value, QStringLiteral("42"));
    EXPECT_EQ(shown[5].value, QStringLiteral("+ 2 500 UZS"));
}

TEST(OutboundStatusBuilder, fallbackOutsideASessionAndLiveStatusInside) {
    int builds = 0;
    // The null reader stands for no session. The builder then shows the status it was given, and
    // it has called the build function once by the end of its constructor.
    OutboundStatusBuilder outside("o1", OutboundEntityKind::order, OutboundEntityStatus::synced,
                                  [&](OutboundEntityStatus, const OutboundStatusSnapshot&) {
                                      ++builds;
                                      return new QWidget;
                                  },
                                  nullptr);
    EXPECT_EQ(outside.shownStatus(), OutboundEntityStatus::synced);
    EXPECT_EQ(builds, 1);

    auto reader = std::make_shared<FakeReader>();
    OutboundStatusBuilder inside("o1", OutboundEntityKind::order, OutboundEntityStatus::notQueued,
                                 [](OutboundEntityStatus s, const OutboundStatusSnapshot&) {
                                     return new OutboundStatusIcon(s);
                                 },
                                 reader);
    // Nothing has been published yet, so the reader's snapshot is empty and the given status
    // applies.
    EXPECT_EQ(inside.shownStatus(), OutboundEntityStatus::notQueued) << "absent from the snapshot: the fallback";
    // The builder listens only while visible, so it must be shown before the publish below can
    // reach it.
    inside.show();
    OutboundStatusSnapshot s;
    s.set(OutboundEntityKind::order, "o1", OutboundEntityStatus::sending);
    s.set(OutboundEntityKind::customer, "o2", OutboundEntityStatus::failed);
    reader->publish(s);
    // Read right after publish() with no event loop turn, so the change has to arrive
    // synchronously.
    EXPECT_EQ(inside.shownStatus(), OutboundEntityStatus::sending);
    EXPECT_EQ(s.of("o1", OutboundEntityStatus::synced, OutboundEntityKind::customer), OutboundEntityStatus::synced)
        << "the kind is part of the key";
    // An empty id finds nothing and returns the status passed in, whatever the snapshot holds.
    EXPECT_EQ(s.of("", OutboundEntityStatus::blocked, OutboundEntityKind::order), OutboundEntityStatus::blocked);
    inside.hide();
    s.set(OutboundEntityKind::order, "o1", OutboundEntityStatus::synced);
    reader->publish(s);
    // The snapshot now says synced for this order, but the hidden builder keeps the last status it
    // received.
    EXPECT_EQ(inside.shownStatus(), OutboundEntityStatus::sending) << "no subscription while hidden";

    // Starts with a value that neither builder passes, so the first check can hold only if the
    // callback ran.
    std::optional<QString> code = QStringLiteral("unset");
    s.refusalCodes.insert("p1", "BARCODE_TAKEN");
    // Set without publishing: the refusal builder has to read current() during its construction to
    // find the code.
    reader->now = s;
    OutboundRefusalBuilder refusal("p1", OutboundEntityKind::product, OutboundEntityStatus::notQueued,
                                   [&](OutboundEntityStatus, std::optional<QString> c) {
                                       code = c;
                                       return new QWidget;
                                   },
                                   reader);
    // The snapshot has no status for "p1", only a refusal code, and the code is still handed over.
    EXPECT_EQ(code, QStringLiteral("BARCODE_TAKEN"));
    OutboundRefusalBuilder noSession("p1", OutboundEntityKind::product, OutboundEntityStatus::notQueued,
                                     [&](OutboundEntityStatus, std::optional<QString> c) {
                                         code = c;
                                         return new QWidget;
                                     },
                                     nullptr);
    // The variable held "BARCODE_TAKEN" until now, so an empty value proves that the callback ran
    // again and was given no code.
    EXPECT_EQ(code, std::nullopt);
}

// An entity that was never queued takes no room at all, while both blocked statuses get a larger
// icon than synced.
TEST(OutboundStatusIcon, sizeByStatus) {
    EXPECT_EQ(OutboundStatusIcon(OutboundEntityStatus::notQueued).size(), QSize(0, 0));
    EXPECT_EQ(OutboundStatusIcon(OutboundEntityStatus::synced).size(), QSize(16, 16));
    EXPECT_EQ(OutboundStatusIcon(OutboundEntityStatus::blocked).size(), QSize(20, 20));
    EXPECT_EQ(OutboundStatusIcon(OutboundEntityStatus::blockedByConflict).size(), QSize(20, 20));
}

TEST(OrderItemWidget, emptyOrderAndDeliveryStrip) {
    // An order with nothing filled in must still build: quantity and total fall back to 0, and the
    // optional parts are left out instead of being shown empty.
    OrderItemWidget empty({.order = OrderEntity{}, .title = "Продажа", .reader = nullptr});
    EXPECT_EQ(labelText(empty, "OrderRowQuantityValue"), QStringLiteral("0"));
    EXPECT_EQ(labelText(empty, "OrderRowTotal"), QStringLiteral("0 UZS"));
    EXPECT_EQ(empty.findChild<QLabel*>("OrderRowTotal")->property("textRole").toString(), QStringLiteral("link"))
        << "blue without discount";
    EXPECT_EQ(labelText(empty, "OrderRowShop"), QString());
    EXPECT_EQ(empty.findChild<QWidget*>("OrderRowSpacer"), nullptr);
    EXPECT_EQ(empty.findChild<QWidget*>("OrderRowLoyalty"), nullptr);
    EXPECT_EQ(empty.findChild<QWidget*>("OrderRowStatusStrip"), nullptr) << "notQueued: no strip";

    OrderEntity offline;
    offline.id = QStringLiteral("o-1");
    offline.orderNumber = QStringLiteral("1024");
    // There is no reader, so the row takes its status from the order itself: created offline and
    // carrying a server confirmation time, it is shown as synchronized.
    offline.createdOffline = true;
    offline.serverConfirmedAtMs = 1700000000000;
    offline.orderDetail = OrderDetailEntity{};
    offline.orderDetail->loyaltyBalanceOutcome = 2500;
    OrderItemWidget synced({.order = offline, .title = "Продажа", .reader = nullptr});
    ASSERT_NE(synced.findChild<QWidget*>("OrderRowStatusStrip"), nullptr);
    EXPECT_EQ(labelText(synced, "OrderRowStatusText"), l10n("SYNCHRONIZED"));
    EXPECT_EQ(labelText(synced, "OrderRowTitle"), QStringLiteral("Продажа #1024"));
    // Balance spent is written with a minus and a space between thousands: 2500 becomes "- 2 500
    // UZS".
    EXPECT_EQ(synced.findChild<QWidget*>("OrderRowLoyalty")->findChild<QLabel*>()->text(), QStringLiteral("- 2 500 UZS"));

    // The two blocked statuses share an icon size but not a text: a conflict reads as synchronized
    // with an error, a plain block as not synchronized.
    EXPECT_EQ(outboundStatusTextKey(OutboundEntityStatus::blockedByConflict), QStringLiteral("SYNCHRONIZED_WITH_ERROR"));
    EXPECT_EQ(outboundStatusTextKey(OutboundEntityStatus::blocked), QStringLiteral("NOT_SYNCHRONIZED"));
    EXPECT_EQ(parkStatusColor(QStringLiteral("expired")), 0xFFF2C94Cu);
    EXPECT_EQ(parkStatusColor(QStringLiteral("active")), 0xFF1F78FFu);
    EXPECT_EQ(parkStatusColor(QStringLiteral("done")), 0xFF6FCF97u);
    EXPECT_EQ(empty.findChild<QWidget*>("OrderRowParkMark"), nullptr) << "outside the postponed list";

    int taps = 0;
    OrderItemWidget tappable({.onTap = [&] { ++taps; }, .order = offline, .reader = nullptr});
    tappable.resize(800, 120);
    ASSERT_TRUE(showActive(tappable));
    auto* button = tappable.findChild<QWidget*>("OrderRowButton");
    // The click goes to the inner button at a point near its corner, so the row needs its size and
    // must be visible first.
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_EQ(taps, 1);
}

TEST(ProductItem, percentAmountAndMarkingCodes) {
    OrderItemEntity line;
    // Rounds to the nearest whole number with halves going away from zero: 0.5 gives 1, -0.5 gives
    // -1, and 0.4 gives 0.
    for (const auto& [percent, shown] : std::vector<std::pair<double, int>>{{0.4, 0}, {0.5, 1}, {-0.5, -1}, {12.49, 12}}) {
        line.discountPercent = percent;
        EXPECT_EQ(lineDiscountPercent(line), shown) << percent;
    }

    struct AmountCase {
        const char* what;
        double measure, returnedMeasure, total;
        std::optional<double> sale;
        bool returned;
        double quantity, amount;
    };
    // A sold part is priced per unit: 300 / 3 x 2 = 200. With a measure of 0 the divisor becomes
    // 1, so 300 / 1 x 2 = 600. A returned line shows the sale price of 120, taking its sign from
    // the total and not from the negative quantity. A sale price of 0 counts as none, and the
    // total is then divided by the returned measure: 300 / 2 = 150.
    for (const AmountCase& c : {AmountCase{"sold part", 3, 0, 300, {}, false, 2, 200},
                                AmountCase{"zero quantity divides by 1", 0, 0, 300, {}, false, 2, 600},
                                AmountCase{"returned at sale price", 3, 1, 300, 120, true, -1, 120},
                                AmountCase{"returned negative total", 3, 1, -300, 120, true, -1, -120},
                                AmountCase{"returned without sale price", 3, 2, 300, 0, true, -2, 150}}) {
        OrderItemEntity l;
        l.measurementValue = c.measure;
        l.returnedMeasurementValue = c.returnedMeasure;
        l.totalPrice = c.total;
        // Cases without a sale price leave the entity's default untouched.
        if (c.sale) l.salePrice = *c.sale;
        EXPECT_DOUBLE_EQ(lineAmountShown(l, c.returned, c.quantity), c.amount) << c.what;
    }

    OrderItemEntity coded;
    coded.markingCodes = std::vector<QString>{"A", "B", "C"};
    // "A" was returned by another order. "B" has an info entry with an empty order id and "C" has
    // no entry; both count as not returned.
    coded.markingCodeInfos = std::vector<MarkingCodeInfoEntity>{{.markingCode = "A", .returnedByOrderId = "r-9"},
                                                                {.markingCode = "B", .returnedByOrderId = ""}};
    // A return order lists all the codes. In a sale the sign of the quantity picks the group:
    // positive gives the codes still sold, negative the returned ones.
    EXPECT_EQ(markingCodesShown(coded, "RETURN", 1), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(markingCodesShown(coded, "SALE", 2), (QStringList{"B", "C"}));
    EXPECT_EQ(markingCodesShown(coded, "SALE", -1), (QStringList{"A"}));

    ProductItem noCodes({.line = OrderItemEntity{}, .quantity = 1});
    // A line without codes gets no button, so callers must expect null here.
    EXPECT_EQ(noCodes.markingCodesButton(), nullptr);
    coded.discountPercent = 10;
    coded.price = 100;
    coded.measurementValue = 3;
    ProductItem withCodes({.line = coded, .orderType = "SALE", .quantity = 2});
    EXPECT_NE(withCodes.markingCodesButton(), nullptr);
    EXPECT_EQ(labelText(withCodes, "ProductItemDiscount"),
              l10n("SHARED_MANUAL_DISCOUNT_PERCENT").replace("{percent}", "10"));
    // The price before discount is 100 x 3 = 300, using the line's measure and not the quantity of
    // 2 passed to the widget.
    EXPECT_EQ(labelText(withCodes, "ProductItemUndiscounted"), QStringLiteral("300 UZS"));
}

TEST(MarkingCodesDialog, pagesThroughTheCodes) {
    QStringList codes;
    for (int i = 1; i <= 25; ++i) codes << QStringLiteral("code-%1").arg(i);
    MarkingCodesDialog dialog("Молоко", codes);
    // The dialog starts with 10 codes a page, so 25 codes need 3 pages and the last one holds 5.
    EXPECT_EQ(dialog.pageCount(), 3);
    EXPECT_EQ(dialog.shownCodes().size(), 10);
    dialog.choosePage(3);
    EXPECT_EQ(dialog.shownCodes(), (QStringList{"code-21", "code-22", "code-23", "code-24", "code-25"}));
    dialog.choosePageSize(20);
    // Changing the page size goes back to the first page. With 20 a page there are only 2 pages,
    // so the old page 3 would no longer exist.
    EXPECT_EQ(dialog.page(), 1);
    EXPECT_EQ(dialog.shownCodes().size(), 20);
    EXPECT_EQ(dialog.shownCodes().front(), QStringLiteral("code-1"));
}

TEST(IconTagPainter, fillsTheTagAndLeavesTheHoleEmpty) {
    QImage image(100, 100, QImage::Format_ARGB32);
    // Every pixel starts with alpha 0, so a zero read later means that the painter left the spot
    // alone.
    image.fill(Qt::transparent);
    QPainter p(&image);
    IconTagPainter{QColor(0xEB, 0x57, 0x57)}.paint(p, QSizeF(100, 100));
    // Painting has to be finished before the pixels are read from the image.
    p.end();
    EXPECT_EQ(qAlpha(image.pixel(20, 20)), 0) << "the hole";
    EXPECT_EQ(qAlpha(image.pixel(45, 45)), 255) << "the body";
    EXPECT_EQ(qAlpha(image.pixel(95, 95)), 0) << "outside the point";
}

TEST(AddGiftCard, handsOverTheCodeAsTyped) {
    QStringList added;
    AddGiftCard card(false, [&](const QString& code) { added << code; });
    ASSERT_TRUE(showActive(card));
    auto* edit = card.field()->lineEdit();
    edit->setFocus();
    typeText(edit, QStringLiteral("   "));
    // Spaces alone count as blank, both for the button and for Enter. Trimming serves just this
    // decision: a code that passes is handed over with its spaces.
    EXPECT_TRUE(card.addButton()->params().isDisabled) << "blank code";
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(added.isEmpty());
    edit->clear();
    typeText(edit, QStringLiteral(" 123 "));
    EXPECT_FALSE(card.addButton()->params().isDisabled);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(added, QStringList{" 123 "}) << "spaces kept";
    QTest::mouseClick(card.addButton(), Qt::LeftButton);
    // The click hands over the same code a second time, which shows that Enter did not empty the
    // field.
    EXPECT_EQ(added.size(), 2);
    card.setLoading(true);
    QTest::mouseClick(card.addButton(), Qt::LeftButton);
    EXPECT_EQ(added.size(), 2) << "taps ignored while the request runs";
}

TEST(PaymentsSection, tilesInOneRowHaveOneHeight) {
    // Cash (its own icon), a MarvoPay card (badge and card icon) and the change (undo icon).
    PaymentsSection section(orderWith({payment("Наличные", 100000, 20000),
                                       payment("Payme", 1, std::nullopt, "a2ed9cff-9576-432f-849b-7bbcc2fed645")}));
    section.resize(992, 300);
    ASSERT_TRUE(showActive(section));
    const auto tiles = section.findChildren<QWidget*>("PaymentDetails");
    // Must hold before the loop, which compares every tile with the first one.
    ASSERT_EQ(tiles.size(), 3);
    for (QWidget* tile : tiles) {
        EXPECT_EQ(tile->y(), tiles.front()->y()) << "all three fit one row";
        EXPECT_EQ(tile->height(), tiles.front()->height())
            << tile->findChild<QLabel*>("PaymentTitle")->toolTip().toStdString();
    }
}
