/*
 * Takes order JSON along the whole inbound path: parsed into an OrderDto, mapped to a
 * SyncOrderEntity, mapped again to an OrderSnapshot, written through OrderDao to a temporary
 * database and read back. Each table case brings its own checks for the snapshot before it is
 * stored. asStored then turns that snapshot into the form the store returns, so the last
 * comparison is a plain equality. A second test stops at the entity and reuses the first table
 * entry, so a change to that entry affects both tests.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include <functional>

#include "core/database_sqlite/daos/order_dao.h"
#include "core/network/clients/orders/order_dto.h"
#include "database/database_test_support.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_order_mappers.h"

namespace order_round_trip_test {

using namespace marvo;
using namespace marvo::test;

namespace {

SyncOrderEntity entityOf(const char* json) {
    return SyncOrderEntityMapper::toEntity(fromJson<orders::OrderDto>(Json::parse(json)));
}

// The form the order store reads back: it keeps no difference between an empty and an absent list
// of repayments, customer phones or seller roles, reads a detail without payments as having none,
// and files the detail under its order.
OrderSnapshot asStored(OrderSnapshot s) {
    // An optional without a value has no list to ask, hence the first half of the test. The first
    // case arrives here with an empty list and leaves with none; the single repayment of the
    // second case stays.
    if (s.debtPayments && s.debtPayments->empty()) s.debtPayments.reset();
    if (s.orderDetail) {
        auto& d = *s.orderDetail;
        // The second case sends a detail without an order_id, so the expected value has to come
        // from the order itself, here o2.
        d.orderId = s.id;
        // The opposite direction to the repayments: absent turns into empty. The second case has
        // no order_payments and needs this to match.
        if (!d.orderPayments) d.orderPayments = std::vector<OrderPaymentRecord>{};
        if (d.customer && d.customer->phoneNumbers && d.customer->phoneNumbers->empty()) d.customer->phoneNumbers.reset();
        // Both loops bind by reference because the reset has to land in s. As s is the function's
        // own copy, the caller's mapped snapshot stays unchanged.
        if (d.orderItems)
            for (auto& line : *d.orderItems)
                if (line.sellers)
                    for (auto& seller : *line.sellers)
                        if (seller.seller && seller.seller->roles && seller.seller->roles->empty()) seller.seller->roles.reset();
    }
    return s;
}

struct OrderCase {
    const char* name;
    const char* json;
    // Compared with the entity, before the second mapper runs. No value means that the text could
    // not be read as a time.
    std::optional<QDateTime> updatedAt;
    // An ASSERT that fails in here leaves only this function, so the test still goes on to the
    // storing step.
    std::function<void(const OrderSnapshot&)> expect;
};

// The times show two rules. 10:15:30.123456 at +05:00 becomes 05:15:30.123 UTC, five hours earlier
// and cut to milliseconds, while 10:15:30 without an offset is taken as UTC already.
const OrderCase orderCases[] = {
    {"a sale with lines, sellers, marking codes, payments, debt and fiscal logs", R"({
        "id": "o1", "company_id": "c1", "order_number": "A-1", "order_status": "completed", "order_type": "sale",
        "created_at": "2024-03-01 10:00:00", "updated_at": "2024-03-01T10:15:30.123456+05:00",
        "webkassa_log_qty": 0, "epos_log_qty": 2, "deleted": false, "exchange_disabled": true,
        "order_detail": {
            "id": "d1", "order_id": "o1", "shop_id": "s1", "shop": {"id": "s1", "name": "Main"},
            "customer": {"name": "Ali", "balance": 10}, "total_price": 250, "version_number": 3.9,
            "promo_codes": ["X1"],
            "order_items": [{"id": "i1", "product_id": "p1", "retail_price": 100, "measurement_value": 2.5,
                             "sequence_number": 1.9, "promo_ids": ["pr", 1],
                             "sellers": [{"id": "sl", "seller_id": "u2", "seller": {"name": "Bob"}}],
                             "marking_codes": ["010460"], "marking_code_infos": [{"marking_code": "010460"}],
                             "product": {"id": "p1", "name": "Milk", "retail_price": 100,
                                         "set_products": [{"product_id": "c1", "measurement_value": 2}],
                                         "shop_measurement_values": [{"shop_id": "s1", "total_measurement_value": 4}]}}],
            "order_payments": [{"id": "pay1", "paid_amount": 250, "gift_card_id": 7,
                                "company_payment_type": {"id": "cpt", "name": "Cash", "payment_type_id": "cash"}}]},
        "debt": {"id": "db1", "amount": 50, "created_by": {"id": "u1"}, "updated_at": "2024-03-01T11:00:00"},
        "epos_logs": [{"qr_code": "https://q/1", "fiscal_sign": "FS1", "terminal_id": "T", "receipt_seq": "12",
                       "created_at": "2024-03-01T10:00:01", "created_at_epos": "later"},
                      {"qr_code": "https://q/2"}]})",
     QDateTime(QDate(2024, 3, 1), QTime(5, 15, 30, 123), QTimeZone::utc()),
     [](const OrderSnapshot& s) {
         EXPECT_EQ(s.id, QString("o1"));
         EXPECT_FALSE(s.createdOffline);
         EXPECT_EQ(s.localRevision, 0);
         EXPECT_EQ(s.eposLogQty, 2.0);
         EXPECT_EQ(s.createdAt, QString("2024-03-01 10:00:00"));  // times other than updatedAt stay text
         ASSERT_TRUE(s.eposInfo.has_value());                    // the first fiscal log only
         EXPECT_EQ(s.eposInfo->qrCodeUrl, QString("https://q/1"));
         // Comes from created_at; the text "later" in created_at_epos is not used for it.
         EXPECT_EQ(s.eposInfo->dateTime, QString("2024-03-01T10:00:01"));
         ASSERT_TRUE(s.debtPayments.has_value());
         EXPECT_TRUE(s.debtPayments->empty());  // none listed: none kept
         EXPECT_EQ(s.debt->amount, 50.0);
         const auto& d = *s.orderDetail;
         // Sent as 3.9: the fraction is cut off, where rounding would give 4. The line's sequence
         // number goes from 1.9 to 1 in the same way.
         EXPECT_EQ(d.versionNumber, 3);
         EXPECT_EQ(d.totalPrice, 250.0);
         const auto& line = d.orderItems->at(0);
         EXPECT_EQ(line.sequenceNumber, 1);
         EXPECT_EQ(line.retailPrice, 100.0);
         EXPECT_EQ(line.measurementValue, 2.5);
         // The code is sent in both marking_codes and marking_code_infos, yet it is expected once.
         EXPECT_EQ(line.markingCodes, (std::vector<QString>{"010460"}));
         EXPECT_EQ(d.orderPayments->at(0).giftCardId, 7);
     }},
    {"absent and empty lists; a repayment without an amount", R"({
        "id": "o2", "updated_at": "2024-03-01T10:15:30", "order_debt_payments": [{"id": "r1"}],
        "epos_logs": [], "order_detail": {"id": "d2", "order_items": [], "customer": {"name": "N"}}})",
     QDateTime(QDate(2024, 3, 1), QTime(10, 15, 30), QTimeZone::utc()),
     [](const OrderSnapshot& s) {
         EXPECT_FALSE(s.eposInfo.has_value());
         ASSERT_EQ(s.debtPayments->size(), 1U);
         // The repayment has only an id. It is kept with a zero amount instead of being dropped.
         EXPECT_EQ(s.debtPayments->at(0).amount, 0.0);
         // At this stage an empty list of items and a missing list of payments are still
         // different; only the stored form fills in the payments.
         EXPECT_TRUE(s.orderDetail->orderItems->empty());
         EXPECT_FALSE(s.orderDetail->orderPayments.has_value());
     }},
    {"an unreadable update time", R"({"id": "o3", "updated_at": "soon"})", std::nullopt,
     [](const OrderSnapshot& s) { EXPECT_FALSE(s.orderDetail.has_value()); }},
};

}  // namespace

// The checks follow the data: entity, snapshot, stored row. The first one to fail therefore tells
// which step went wrong.
TEST(InboundOrderRoundTrip, fixtureThroughEntityAndMapperToStoredRows) {
    for (const auto& c : orderCases) {
        SCOPED_TRACE(c.name);
        const SyncOrderEntity entity = entityOf(c.json);
        EXPECT_EQ(entity.updatedAt, c.updatedAt);
        const OrderSnapshot mapped = SyncOrderTableMapper::toSqliteSnapshot(entity);
        c.expect(mapped);

        // Made anew for each case, so no rows of an earlier order are present.
        TempDatabase t;
        auto& dao = t.db->dao<OrderDao>();
        ASSERT_TRUE(runSync(dao.addBulk({mapped})));
        auto stored = runSync(dao.get(mapped.id));
        ASSERT_TRUE(stored.has_value());
        stored->serverConfirmedAtMs.reset();  // stamped by the merge
        EXPECT_EQ(*stored, asStored(mapped));

        // A second parse builds a separate entity, so equality and hash have to depend on the
        // content alone.
        EXPECT_EQ(entityOf(c.json), entity);
        EXPECT_EQ(hashOf(entityOf(c.json)), hashOf(entity));
    }
}

TEST(InboundOrderEntity, keepsListsNumbersAndUntypedValuesAsSent) {
    const auto e = entityOf(orderCases[0].json);
    const auto& line = e.orderDetail->orderItems->at(0);
    // A list that mixes text and a number fits no typed field, so it is compared as raw JSON.
    EXPECT_EQ(line.promoIds, JsonValue(Json::parse(R"(["pr", 1])")));
    // The entity remembers that 100 was sent without a fraction; the snapshot of the same order
    // holds 100.0.
    EXPECT_TRUE(line.retailPrice->isInt());
    EXPECT_TRUE(e.orderDetail->customer->phoneNumbers.empty());              // absent list: empty
    EXPECT_TRUE(line.sellers->at(0).seller->roles.empty());                 // absent list: empty
    EXPECT_FALSE(e.orderDebtPayments.has_value());                           // absent stays absent
    EXPECT_TRUE(entityOf(R"({"order_debt_payments": []})").orderDebtPayments->empty());
    EXPECT_EQ(e.debt->updatedAt, QString("2024-03-01T11:00:00"));  // the debt's time stays text
    EXPECT_EQ(line.product->setProducts->at(0), (SyncSetProductEntity{"c1", Num(2)}));

    // The change is made in the second fiscal log, which the snapshot ignores, to show that entity
    // equality covers it all the same.
    auto changed = e;
    (*changed.eposLogs)[1].qrCode = "other";
    EXPECT_NE(changed, e);
    // The two spellings differ in isInt but count as the same value, even deep inside an item, so
    // they do not make two orders unequal.
    EXPECT_EQ(entityOf(R"({"order_detail": {"order_items": [{"retail_price": 100}]}})"),
              entityOf(R"({"order_detail": {"order_items": [{"retail_price": 100.0}]}})"));
    EXPECT_TRUE(toString(SyncOrderShopEntity{"s1", "Main"}) == "SyncOrderShopEntity(id: s1, name: Main)");
}

}  // namespace order_round_trip_test
