// The demo back office: every answer the program reads is in the form of the program's own wire
// records, and the orders it received are served back as the program reads them.

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/network/clients/cashbox/cashbox_dtos.h"
#include "core/network/clients/company/company_dtos.h"
#include "core/network/clients/catalog_refs/catalog_ref_dtos.h"
#include "core/network/clients/customers/customer_records.h"
#include "core/network/clients/debts/debt_records.h"
#include "core/network/clients/favourites/bookmark_dtos.h"
#include "core/network/clients/files/files_api_client.h"
#include "core/network/http/http_client.h"
#include "core/network/clients/marvo_pay/marvo_pay_records.h"
#include "core/network/clients/orders/order_responses.h"
#include "core/network/clients/product_import/product_import_dtos.h"
#include "core/network/clients/products/product_responses.h"
#include "core/network/clients/receipts/cheque_records.h"
#include "core/network/clients/shared/base_response.h"
#include "core/network/clients/shops/shops_dtos.h"
#include "core/network/clients/users/users_dtos.h"
#include "core/network/json_record.h"
#include "shared/data/order_dto_snapshot_mapper.h"
#include "core/utils/extensions/format_number.h"
#include "demo_company.h"
#include "demo_options.h"
#include "outbound_deliveries/delivery_fixture.h"
#include "support/fake_back_office.h"
#include "support/run_sync.h"
#include "demo_server.h"

using namespace marvo;
using namespace marvo::test;

// The test is a table of request paths with readers: the loop at the end fetches a path with GET,
// demands status 200 and hands the body to the row's reader, which converts it to a record and
// checks a few values. A new endpoint needs just one more row. The rows share one signed-in server
// with an open shift.
TEST(DemoBackOffice, everyAnswerReadsAsTheProgramsRecord) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    // The shift has to be opened before the next call: history.id is taken with
    // get<std::string>(), which throws on a null or a number, and the row for the current status
    // expects the action type "open".
    d.company.openShift(d.company.cashboxId(0), d.company.cashier().id);
    const QString history = QString::fromStdString(
        d.call("GET", QStringLiteral("/v1/cashbox-current-status?cashbox_id=") + d.company.cashboxId(0)).body["history"]["id"].get<std::string>());
    struct Case {
        QString path;
        // A reader must return void, because an ASSERT inside one expands to a plain return. Such
        // a failure therefore leaves that reader alone, and the loop still goes on to the next
        // path.
        std::function<void(const Json&)> read;
    };
    // The paths are built here, when the array is initialised, so the login, the shift and the
    // history id must already be in place. Rows whose reader casts the result to void check that
    // the body converts to the record without throwing, and no value in it.
    const Case cases[] = {
        {QStringLiteral("/v1/user-self"), [](const Json& j) { EXPECT_TRUE(fromJson<users::UserDto>(j).currentCashboxId); }},
        {QStringLiteral("/v1/user?limit=100"), [](const Json& j) { EXPECT_EQ(fromJson<users::UsersResponse>(j).users->size(), 2u); }},
        {QStringLiteral("/v2/user/%1/permissions").arg(d.company.cashier().id),
         [](const Json& j) { EXPECT_FALSE(fromJson<users::UserPermissionsResponse>(j).sections->empty()); }},
        {QStringLiteral("/v1/shop"),
         [&d](const Json& j) {
             const auto shops = fromJson<shops::ShopsResponse>(j).shops;
             ASSERT_EQ(shops->size(), 2u);
             for (const auto& shop : *shops) {
                 EXPECT_EQ(shop.chequeId, d.company.receiptTemplateId()) << "the receipt template the shop prints with";
                 EXPECT_EQ(shop.phoneNumbers.size(), 1u);
                 // The && chain tests that the optional fields are present before it looks into
                 // workingHours, where seven entries are expected.
                 EXPECT_TRUE(shop.address && shop.inn && shop.workingHours && shop.workingHours->size() == 7u);
             }
         }},
        {QStringLiteral("/v1/cheque?company_id=%1&limit=1000").arg(d.company.companyId()),
         [&d](const Json& j) {
             const auto cheques = fromJson<receipts::ChequeResponse>(j).cheques;
             // ASSERT, not EXPECT: front() below on an empty list would be undefined behaviour.
             ASSERT_EQ(cheques->size(), 1u);
             const auto& cheque = cheques->front();
             EXPECT_EQ(cheque.id, d.company.receiptTemplateId());
             EXPECT_EQ(cheque.hasInformationBlock, true);
             // The information block's eight lines and the order number's barcode, each switched on.
             std::set<QString> options;
             // An absent item list turns into an empty one, so it shows up as a wrong count below
             // and not as a read of an empty optional. An item counts when it is active and its
             // option has a name; a missing isActive compares unequal to true.
             for (const auto& item : cheque.chequeItems.value_or(std::vector<receipts::ChequeItemsDto>{}))
                 if (item.isActive == true && item.chequeOption && item.chequeOption->name) options.insert(*item.chequeOptionId);
             EXPECT_EQ(options.size(), 9u);
             EXPECT_TRUE(options.contains(QStringLiteral("d78d4444-d388-405a-b521-b6683a7fe087")));
         }},
        {QStringLiteral("/v1/company"), [](const Json& j) { EXPECT_EQ(fromJson<company::CompanyResponse>(j).financesEnabled, true); }},
        {QStringLiteral("/v2/company-currencies"), [](const Json& j) { (void)fromJson<company::CompanyCurrenciesResponse>(j); }},
        {QStringLiteral("/v1/company-payment-type"),
         [](const Json& j) { EXPECT_EQ(fromJson<company::CompanyPaymentTypeResponse>(j).companyPaymentTypes->size(), 3u); }},
        {QStringLiteral("/v1/cash-box?shop_id=%1&limit=1000").arg(d.company.shopId(1)),
         [](const Json& j) { EXPECT_EQ(fromJson<cashbox::CashBoxesResponse>(j).cashBoxes->size(), 1u); }},
        {QStringLiteral("/v1/cashbox-current-status?cashbox_id=%1").arg(d.company.cashboxId(0)),
         [](const Json& j) { EXPECT_EQ(fromJson<cashbox::CashboxStatusDto>(j).history->actionType, QStringLiteral("open")); }},
        {QStringLiteral("/v1/cashbox-history/%1/device?device_id=1").arg(history),
         [](const Json& j) { EXPECT_TRUE(listFromJson<cashbox::HistoryDeviceDto>(j).empty()) << "nobody joined yet"; }},
        {QStringLiteral("/v2/category-list?limit=500&page=1"),
         [](const Json& j) { EXPECT_EQ(fromJson<products::CategoriesResponse>(j).categories.size(), 8u); }},
        {QStringLiteral("/v2/measurement-unit"), [](const Json& j) { (void)fromJson<products::MeasurementUnitsResponse>(j); }},
        {QStringLiteral("/v2/product-setting"), [](const Json& j) { (void)fromJson<products::ProductSettingResponse>(j); }},
        {QStringLiteral("/v2/product-search?page=3&limit=400&with_archived=true&with_deleted=true"),
         [](const Json& j) {
             // Pages start at 1: with 1000 products and a limit of 400, pages 1 and 2 take 400
             // each and page 3 has 1000 - 800 = 200, while count stays the total for the search.
             const auto page = fromJson<products::ProductsResponse>(j);
             EXPECT_EQ(page.count, 1000);
             EXPECT_EQ(page.products->size(), 200u) << "the last page holds the rest";
         }},
        {QStringLiteral("/v1/customer?page=1&limit=500"),
         [](const Json& j) { EXPECT_EQ(fromJson<customers::CustomersResponse>(j).customers.size(), 1u); }},
        {QStringLiteral("/v1/order-number-prefix/1"), [](const Json& j) { EXPECT_TRUE(fromJson<orders::PrefixResponse>(j).prefix); }},
        {QStringLiteral("/v1/marvo-pay/onboarding"),
         [](const Json& j) { EXPECT_EQ(fromJson<marvo_pay::MarvoPayShopsResponse>(j).shops, std::vector<marvo_pay::MarvoPayShopResponse>{}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        const auto answer = d.call("GET", c.path);
        // This ASSERT stands in the test body itself, so a status other than 200 ends the whole
        // table, unlike a failure inside a reader.
        ASSERT_EQ(answer.status, 200);
        // A body that does not fit its record may throw; caught here, it becomes a failure under
        // the traced path and the remaining rows still run.
        try {
            c.read(answer.body);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// One batch with a sale, a return against it and a second sale is posted, then a fiscal log is
// added to o-1 and o-3 is deleted. The checks that follow read the result twice, through the
// search and through the cache file. The batch must come first, since the log and the deletion
// name orders from it.
TEST(DemoBackOffice, theOrdersItReceivedAreServedBackAsTheProgramReadsThem) {
    DemoServer d;
    ASSERT_EQ(d.login(d.company.cashier(), QStringLiteral("cashier-pw")).status, 200);
    const Json& product = d.company.firstProduct(false, false);
    const std::string cashier = d.company.cashier().id.toStdString();
    // Builds one order whose single payment equals its total, so total_price and paid_amount
    // cannot drift apart. A refund is a negative total: o-2 gets -10000 in both.
    const auto order = [&](const char* id, const char* type, const char* soldAt, Json lines, double total, Json extra = Json::object()) {
        Json o = {{"order_id", id},
                  {"order_number", std::string("N-") + id},
                  {"order_type", type},
                  {"created_at", soldAt},
                  {"sold_at", soldAt},
                  {"customer_id", d.company.debtorCustomerId().toStdString()},
                  {"cashbox_id", d.company.cashboxId(0).toStdString()},
                  {"shop_id", d.company.shopId(0).toStdString()},
                  {"user_id", cashier},
                  {"cashbox_history_id", "h-1"},
                  {"total_price", total},
                  {"order_items", lines},
                  {"order_payments", Json::array({{{"company_payment_type_id", "de000008-0000-4000-8000-000000000001"},
                                                   {"id", std::string("pay-") + id},
                                                   {"paid_amount", total},
                                                   {"returned_amount", 0}}})}};
        // Merged last, so a key in extra is added or replaces the default; o-2 gains its parent_id
        // this way.
        o.update(extra);
        return o;
    };
    const Json sold = Json::array({{{"id", "l-1"}, {"product_id", product["id"]}, {"measurement_value", 2}, {"total_price", 20000},
                                    {"sellers", Json::array({{{"seller_id", cashier}, {"name", nullptr}}})}}});
    // The return's line has its own id and names the sold line by no key but product_id; the link
    // to the sale is the parent_id given to the order.
    const Json back = Json::array({{{"id", "l-2"}, {"product_id", product["id"]}, {"measurement_value", 0},
                                    {"returned_measurement_value", 1}, {"total_price", -10000}}});
    const Json batch = {{"orders", Json::array({order("o-1", "SALE", "2026-12-30 10:00:00", sold, 20000),
                                                order("o-2", "RETURN", "2026-12-30 10:05:00", back, -10000, {{"parent_id", "o-1"}}),
                                                order("o-3", "SALE", "2026-12-30 10:10:00", sold, 20000)})}};
    ASSERT_EQ(d.call("POST", QStringLiteral("/v2/order-offline"), batch).status, 200);
    ASSERT_EQ(d.call("POST", QStringLiteral("/v1/order/add-e-pos-log"),
                     {{"order_id", "o-1"}, {"terminal_id", "T-1"}, {"receipt_seq", "7"}, {"qr_code", "https://ofd/qr/7"},
                      {"fiscal_sign", "sign-7"}, {"created_at", "2026-12-30 15:00:01"}})
                  .status,
              200);
    const auto deleted = d.call("DELETE", QStringLiteral("/v2/order/o-3"));
    ASSERT_EQ(deleted.status, 200);
    EXPECT_FALSE(fromJson<BaseResponse>(deleted.body).message.value_or(QString()).isEmpty()) << "the verdict comes over the socket";
    EXPECT_EQ(d.call("DELETE", QStringLiteral("/v2/order/o-404")).status, 404);

    // Results are keyed by order id, which makes the checks independent of the sequence of days.
    // EXPECT is used because a lambda that returns a value cannot hold an ASSERT. Both arguments
    // go into one arg() call, so the % signs inside query are not taken for placeholders.
    const auto search = [&](const QString& query) {
        std::map<QString, OrderSnapshot> out;
        const auto answer = d.call("GET", QStringLiteral("/v3/order-search?company_id=%1&page=1&limit=100%2").arg(d.company.companyId(), query));
        EXPECT_EQ(answer.status, 200);
        const auto page = fromJson<orders::OrderSearchResponse>(answer.body);
        for (const auto& day : page.ordersSortedByDateList.value_or(std::vector<orders::OrdersSortedByDateListDto>{}))
            for (const auto& dto : day.orders.value_or(std::vector<orders::OrderDto>{}))
                out[dto.id.value_or(QString())] = OrderTableMapper::toSqliteSnapshot(dto);
        return out;
    };
    auto all = search(QStringLiteral("&with_deleted=true"));
    ASSERT_EQ(all.size(), 3u);
    // operator[] would add an empty snapshot for a missing id, hence the size check first.
    // References into a std::map stay valid when later lookups insert into it.
    const OrderSnapshot& sale = all[QStringLiteral("o-1")];
    ASSERT_TRUE(sale.orderDetail);
    EXPECT_EQ(sale.orderNumber, QStringLiteral("N-o-1"));
    // The batch gave 10:00:00 and the company's clock is five hours ahead, so 10 + 5 = 15.
    EXPECT_EQ(sale.displaySoldAt, QStringLiteral("2026-12-30 15:00:00")) << "Tashkent time";
    EXPECT_EQ(sale.soldAtUtc, QStringLiteral("2026-12-30 10:00:00"));
    EXPECT_EQ(sale.orderDetail->customer->name, QString::fromUtf8("Дилшод Рахимов"));
    EXPECT_EQ(sale.orderDetail->shop->name, QString::fromUtf8("Demo Market Чиланзар"));
    EXPECT_EQ(sale.orderDetail->cashboxName, d.company.cashboxName(0));
    EXPECT_EQ(sale.orderDetail->user->name, d.company.cashier().firstName + u' ' + d.company.cashier().lastName);
    EXPECT_EQ(sale.orderDetail->totalPrice, 20000.0);
    // The sold quantity stays 2 although one was returned; the return shows in the line's
    // returnedMeasurementValue.
    EXPECT_EQ(sale.orderDetail->totalProductsMeasurementValue, 2.0);
    ASSERT_EQ(sale.orderDetail->orderPayments->size(), 1u);
    EXPECT_EQ(sale.orderDetail->orderPayments->front().companyPaymentType->name, QString::fromUtf8("Наличные"));
    ASSERT_EQ(sale.orderDetail->orderItems->size(), 1u);
    EXPECT_EQ(sale.orderDetail->orderItems->front().returnedMeasurementValue, 1.0) << "the return took one back";
    EXPECT_EQ(sale.orderDetail->orderItems->front().product->name, QString::fromStdString(product["name"].get<std::string>()));
    ASSERT_TRUE(sale.eposInfo);
    EXPECT_EQ(sale.eposInfo->qrCodeUrl, QStringLiteral("https://ofd/qr/7"));
    EXPECT_EQ(sale.eposLogQty, 1.0);
    EXPECT_EQ(all[QStringLiteral("o-2")].parentId, QStringLiteral("o-1"));
    EXPECT_EQ(all[QStringLiteral("o-3")].deleted, true);
    EXPECT_NE(all[QStringLiteral("o-1")].deleted, true);

    EXPECT_FALSE(search(QString()).contains(QStringLiteral("o-3"))) << "deleted orders only when asked for";
    EXPECT_TRUE(search(QStringLiteral("&with_deleted=true&last_update=2999-01-01%2000:00:00")).empty());
    EXPECT_TRUE(search(QStringLiteral("&with_deleted=true&start_date=2026-12-31")).empty()) << "sold on the 30th";

    // The first load's cache: one file, the same orders.
    const auto cache = d.call("GET", QStringLiteral("/v2/order-by-date-with-items/cache"));
    ASSERT_EQ(cache.status, 200);
    EXPECT_FALSE(fromJson<BaseResponse>(cache.body).message.value_or(QString()).isEmpty());
    // The last four characters of the API base are cut off before the cache path is added, and the
    // request carries no Authorization header.
    QNetworkRequest file(QUrl(d.server.apiBase().chopped(4) + QStringLiteral("/cache/orders-1.json")));
    QNetworkReply* reply = d.http.get(file);
    ASSERT_TRUE(waitUntil([&] { return reply->isFinished(); }));
    const auto chunk = listFromJson<orders::OrderDto>(Json::parse(reply->readAll().toStdString()));
    reply->deleteLater();
    // The deleted o-3 is in the cache as well. The three orders share one customer, so the next
    // check holds in whatever sequence they come.
    ASSERT_EQ(chunk.size(), 3u);
    EXPECT_EQ(chunk[0].orderDetail->customer->name, QString::fromUtf8("Дилшод Рахимов"));
}

// An edit of an order made on the till reaches the back office as it was sent; its answer is the
// correlation the program then awaits over the socket.
