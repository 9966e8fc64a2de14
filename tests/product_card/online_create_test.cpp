#include <QDir>

#include "card_back_office.h"
#include "core/async/detached.h"
#include "shared/domain/request_flight.h"
#include "product_card_fixture.h"

namespace marvo::test::online_create_test {
namespace {

using product_card::ProductCardRefusedException;
using product_card::ProductPhotoEntity;
using product_card::ProductPhotoStatus;

using card_back_office::createPath;
using card_back_office::searchPath;
using card_back_office::serveCatalogue;

QString photoFile(CardFixture& f, const QString& name) {
    const QString path = f.t.folders.documents() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n");
    return path;
}

TEST(ProductCardOnlineCreate, sendsTheCardToEveryShopWithItsPhotosAndStoresTheAnswer) {
    CardFixture f;
    f.addShops({aShop(QStringLiteral("S1"), QStringLiteral("Main")), aShop(QStringLiteral("S2"), std::nullopt)});
    serveCatalogue(f.api.server);
    int uploads = 0;
    f.api.server.route("POST", QStringLiteral("/v1/upload"), [&uploads](const SeenRequest&) {
        ++uploads;
        if (uploads == 2) return FakeReply::json({{"filename", ""}});  // the file service named no file
        return FakeReply::json({{"filename", "f" + std::to_string(uploads) + ".png"},
                                {"file_url", "https://files/f" + std::to_string(uploads) + ".png"}});
    });
    auto card = aCard();
    card.shopStocks = {{QStringLiteral("S1"), 4, 0}, {QStringLiteral("S3"), 2.5, 1}};
    std::vector<ProductPhotoEntity> photos{
        {QStringLiteral("p1"), photoFile(f, QStringLiteral("a.png")), {}, {}, false, ProductPhotoStatus::pendingUpload},
        {QStringLiteral("p2"), photoFile(f, QStringLiteral("b.png")), {}, {}, true, ProductPhotoStatus::pendingUpload},
        {QStringLiteral("p3"), photoFile(f, QStringLiteral("c.png")), {}, {}, false, ProductPhotoStatus::pendingUpload},
    };

    const SaleProductEntity product = runSync(f.repo->createProduct(card, QStringLiteral("S1"), false, photos, false)).product;

    ASSERT_EQ(f.api.server.hits(createPath), 1);
    const Json body = f.api.server.requests(createPath).front().json();
    EXPECT_EQ(body["company_id"], "C1");
    EXPECT_EQ(body["product_type_id"], "69e939aa-9b8f-46a9-b605-8b2675475b7b");
    EXPECT_TRUE(body["brand_id"].is_null());
    EXPECT_TRUE(body["supplier_ids"].is_null());
    EXPECT_TRUE(body["category_ids"].is_null());
    EXPECT_TRUE(body["scale_plu"].is_null());
    EXPECT_TRUE(body["delivery_tariff_id"].is_null());
    EXPECT_EQ(body["measurement_unit_id"], "unit-pcs");
    // Photos: the second upload failed, so two images; the main one is the third picked, which
    // is not flagged main, so the first sent image is main.
    ASSERT_EQ(body["images"].size(), 2u);
    EXPECT_EQ(body["images"][0]["image"], "f1.png");
    EXPECT_EQ(body["images"][0]["is_main"], true);
    EXPECT_EQ(body["images"][1]["image"], "f3.png");
    EXPECT_EQ(body["images"][1]["is_main"], false);
    EXPECT_EQ(body["images"][1]["sequence_number"], 1);
    // Target shops: the local ones in order, then a listed shop the till does not know.
    ASSERT_EQ(body["shop_prices"].size(), 3u);
    EXPECT_EQ(body["shop_prices"][0]["shop_id"], "S1");
    EXPECT_EQ(body["shop_prices"][1]["shop_id"], "S2");
    EXPECT_EQ(body["shop_prices"][2]["shop_id"], "S3");
    EXPECT_EQ(body["shop_prices"][0]["retail_currency"], "UZS");
    EXPECT_EQ(body["shop_prices"][0]["supply_currency"], "USD");
    EXPECT_TRUE(body["shop_prices"][0]["wholesale_price"].is_null());
    ASSERT_EQ(body["shipments"].size(), 3u);
    EXPECT_EQ(body["shipments"][0]["quantity"], 4);
    EXPECT_EQ(body["shipments"][1]["quantity"], 0);  // a shop with no stock typed
    EXPECT_EQ(body["shipments"][2]["quantity"], 2.5);
    EXPECT_EQ(body["shipments"][2]["has_trigger"], true);
    EXPECT_FALSE(body["shipments"][0].contains("supplier_id"));
    EXPECT_EQ(body["shop_measurement_values"], body["shipments"]);
    EXPECT_EQ(body["shop_free_prices"].size(), 3u);

    EXPECT_EQ(product.id, QStringLiteral("srv-1"));
    const auto local = f.stored(QStringLiteral("srv-1"));
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->product().serverConfirmedAtMs.has_value());
    EXPECT_FALSE(local->product().createdOffline.value_or(false));
    EXPECT_EQ(local->product().mainImageUrl, QStringLiteral("https://files/f1.png"));
    EXPECT_EQ(local->shopStocks().size(), 2u);
}

TEST(ProductCardOnlineCreate, namesTheSupplierAndCategoriesItWasGiven) {
    CardFixture f;
    serveCatalogue(f.api.server);
    auto card = aCard();
    card.supplierId = QStringLiteral("sup-1");
    card.brandId = QStringLiteral("brand-1");
    card.categoryIds = {QStringLiteral("cat-1"), QStringLiteral("cat-2")};
    card.isScalable = true;
    card.scalePlu = 42;
    runSync(f.repo->createProduct(card, QStringLiteral("S1"), false, {}, false));
    const Json body = f.api.server.requests(createPath).front().json();
    EXPECT_EQ(body["supplier_ids"], Json::array({"sup-1"}));
    EXPECT_EQ(body["category_ids"], Json::array({"cat-1", "cat-2"}));
    EXPECT_EQ(body["brand_id"], "brand-1");
    EXPECT_EQ(body["scale_plu"], 42);
    EXPECT_EQ(body["shipments"][0]["supplier_id"], "sup-1");
}

TEST(ProductCardOnlineCreate, aRefusalCarriesTheServersReasonAndStoresNothing) {
    struct Case {
        const char* name;
        Json answer;
        QString reason;
    };
    const std::vector<Case> cases{
        {"error with its message", {{"error", {{"code", "10021"}, {"message", "barcode taken"}}}, {"message", "top"}}, "barcode taken"},
        {"error without a message", {{"error", {{"code", "10021"}, {"message", ""}}}, {"message", "top"}}, "top"},
        {"no id at all", {{"id", ""}}, ""},
    };
    for (const auto& c : cases) {
        CardFixture f;
        f.api.server.json("POST", createPath, c.answer);
        try {
            runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false));
            ADD_FAILURE() << c.name << ": no refusal";
        } catch (const ProductCardRefusedException& e) {
            EXPECT_EQ(e.message(), c.reason) << c.name;
        }
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 0) << c.name;
    }
}

// The answer of a creation never came. If the server stored the card, it is adopted without a
// second request; if it did not, the cashier's retry looks again first and then sends it once more.
TEST(ProductCardOnlineCreate, aCreationWhoseAnswerWasLostNeverMakesASecondCard) {
    {
        CardFixture f(400);
        serveCatalogue(f.api.server);
        f.api.server.hangNext(createPath);  // the server stores it; the answer is lost
        const SaleProductEntity product = runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)).product;
        EXPECT_EQ(product.id, QStringLiteral("srv-1"));
        EXPECT_EQ(f.api.server.hits(createPath), 1);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
    }
    {
        CardFixture f(400);
        serveCatalogue(f.api.server);
        f.api.server.hangNext(searchPath);  // the look-up after the lost answer times out too
        f.api.server.hangNext(createPath);
        EXPECT_ANY_THROW(runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)));
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 0);
        // The retry finds the card the server stored meanwhile and does not post again.
        const SaleProductEntity product = runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)).product;
        EXPECT_EQ(product.id, QStringLiteral("srv-1"));
        EXPECT_EQ(f.api.server.hits(createPath), 1);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
    }
}

// However the answer of a creation is lost (a dropped connection, a gateway's or a proxy's page,
// an answer that does not read), the back office may have stored the card: the creation is kept in
// doubt from before it goes out, the card is looked for and adopted, and the back office ends with
// one card whatever the cashier does next.
TEST(ProductCardOnlineCreate, everyLostAnswerOfACreationIsSettledAndMakesOneCard) {
    const QByteArray proxyPage = "<html><body><h1>413 Request Entity Too Large</h1></body></html>";
    const std::pair<const char*, std::function<void(FakeBackOffice&)>> losses[] = {
        {"dropped connection after the card was stored", [](FakeBackOffice& s) { s.dropAnswerNext(createPath); }},
        {"a gateway's 504 after the card was stored", [](FakeBackOffice& s) { s.loseAnswerNext("POST", createPath, 504); }},
        {"a proxy's page under 413", [&proxyPage](FakeBackOffice& s) { s.failNext(createPath, 413, 1, proxyPage); }},
        {"an unreadable 200", [](FakeBackOffice& s) { s.badJsonNext(createPath); }},
    };
    for (const auto& [name, lose] : losses) {
        SCOPED_TRACE(name);
        CardFixture f(400);
        serveCatalogue(f.api.server);
        lose(f.api.server);
        std::optional<SaleProductEntity> product;
        try {
            product = runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)).product;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the lost answer was taken for a failure: " << e.what();
            // The cashier tries again, as the sheet lets them.
            product = runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)).product;
        }
        EXPECT_EQ(product->id, QStringLiteral("srv-1"));
        EXPECT_EQ(f.api.server.hits(createPath), 1) << "one card on the back office";
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 0) << "settled";
    }
}

// The creation is in doubt from before it goes out until its answer is in: an end of the program
// while it is on its way leaves it known.
TEST(ProductCardOnlineCreate, aCreationIsKeptInDoubtWhileItsAnswerIsOnItsWay) {
    CardFixture f;
    serveCatalogue(f.api.server);
    f.api.server.holdNext("POST", createPath);
    std::optional<product_card::CreatedProductEntity> created;
    auto creating = [](product_card::ProductCardRepositoryImpl* repo, std::optional<product_card::CreatedProductEntity>* out) -> QCoro::Task<> {
        auto making = repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false);
        *out = co_await std::move(making);
    };
    startDetached(creating(f.repo.get(), &created), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&] { return f.api.server.heldAnswers() == 1; }));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt WHERE company_id = 'C1' AND kind = 'productCreate' "
                                     "AND request_key = 'product:4780001000017'")),
              1);
    f.api.server.releaseHeld();
    ASSERT_TRUE(waitUntil([&] { return created.has_value(); }));
    EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 0);
}

// A busy back office: `others` products changed in the last minutes, listed first, then every
// card it was asked to create ("srv-1", ...), also one whose answer never reached the till. The
// product search finds a text in barcodes and names and answers page by page.
void serveBusyCatalogue(FakeBackOffice& server, int others) {
    server.route("POST", createPath, [&server](const SeenRequest&) {
        return FakeReply::json({{"id", "srv-" + std::to_string(server.hits(createPath))}});
    });
    server.route("GET", searchPath, [&server, others](const SeenRequest& r) {
        Json all = Json::array();
        for (int i = 0; i < others; ++i)
            all.push_back({{"id", "other-" + std::to_string(i)}, {"name", "Other " + std::to_string(i)},
                           {"sku", "O-" + std::to_string(i)}, {"barcode", std::to_string(4600000000000LL + i)}});
        int n = 0;
        for (const auto& created : server.requests(createPath)) {
            const Json body = created.json();
            all.push_back({{"id", "srv-" + std::to_string(++n)}, {"name", body["name"]}, {"sku", body["sku"]}, {"barcode", body["barcode"]}});
        }
        const std::string search = r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).toStdString();
        Json found = Json::array();
        for (const auto& p : all)
            if (search.empty() || p["barcode"].get<std::string>() == search || p["name"].get<std::string>().find(search) != std::string::npos)
                found.push_back(p);
        const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        const int limit = std::max(1, r.query.queryItemValue(QStringLiteral("limit")).toInt());
        Json list = Json::array();
        for (std::size_t i = std::size_t((page - 1) * limit); i < found.size() && list.size() < std::size_t(limit); ++i)
            list.push_back(found[i]);
        return FakeReply::json({{"products", list}, {"count", found.size()}});
    });
}

// A creation the server stored but whose answer was lost, among 150 other products changed
// meanwhile, is settled against the server by its barcode: looked up at once, or retried from
// another sheet, online or offline (while the server cannot be reached, nothing is queued). The
// back office ends with one card and nothing waits in the queue to make a second.
TEST(ProductCardOnlineCreate, aCreationAnsweredByATimeOutThenRetriedGivesOneCard) {
    struct Case {
        const char* name;
        bool lookUpAnswers;  // the look-up right after the time-out gets its answer
        bool retryOffline;
        bool unreachableFirst;  // the offline retry comes while the server cannot be reached
        bool restarted = false;  // the retry comes after the till was started again
    };
    for (const Case c : {Case{"found by the look-up after the time-out", true, false, false},
                         Case{"retried from a new sheet", false, false, false},
                         Case{"retried after the till restarted", false, false, false, true},
                         Case{"retried offline from a new sheet", false, true, false},
                         Case{"retried offline out of reach, then again", false, true, true}}) {
        SCOPED_TRACE(c.name);
        CardFixture f(400);
        serveBusyCatalogue(f.api.server, 150);
        f.api.server.hangNext(createPath);  // the server stores it; the answer is lost
        if (!c.lookUpAnswers) f.api.server.hangNext(searchPath);
        std::optional<SaleProductEntity> product;
        std::unique_ptr<LocalStorageDao> table;
        std::unique_ptr<KeyValueStore> store;
        std::unique_ptr<LocalStorage> restartedSettings;
        LocalStorage* settings = f.storage.get();
        if (c.lookUpAnswers) {
            product = runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)).product;
        } else {
            EXPECT_THROW(runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)),
                         product_card::ProductCreateUnsettledException);
            f.repo.reset();  // the sheet is closed
            if (c.restarted) {  // the settings are read again from the database file
                table = std::make_unique<LocalStorageDao>(*f.t.db);
                runSync(table->initialize());
                store = std::make_unique<KeyValueStore>(*table);
                restartedSettings = runSync(LocalStorage::create(*store, f.secure));
                settings = restartedSettings.get();
            }
            auto parts = f.parts();
            auto sheet = std::make_unique<product_card::ProductCardRepositoryImpl>(product_card::ProductCardRepositoryImpl::Parts{
                parts.products, parts.files, parts.db, parts.intents, *settings, parts.random, parts.now});
            if (c.unreachableFirst) {
                f.api.server.stopped = true;
                EXPECT_THROW(runSync(sheet->createProduct(aCard(), QStringLiteral("S1"), true, {}, false)),
                             product_card::ProductCreateUnsettledException);
                EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 0) << "nothing queued";
                f.api.server.stopped = false;
            }
            product = runSync(sheet->createProduct(aCard(), QStringLiteral("S1"), c.retryOffline, {}, false)).product;
        }
        EXPECT_EQ(product->id, QStringLiteral("srv-1"));
        EXPECT_EQ(f.api.server.hits(createPath), 1);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 0) << "no second card waits to be sent";
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 0) << "settled";
    }
}

// The card a creation whose answer was lost may have made is that creation's own: asked which
// product holds the barcode, the repository does not name it (the retry adopts it, so the cashier
// is not asked about a second card that would not be made), but it names another card with it.
TEST(ProductCardOnlineCreate, theCardOfAnUnansweredCreationIsNotNamedAsHoldingItsBarcode) {
    CardFixture f(400);
    serveCatalogue(f.api.server);
    f.api.server.hangNext(searchPath);  // neither the creation nor the look-up after it is answered
    f.api.server.hangNext(createPath);
    EXPECT_THROW(runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)),
                 product_card::ProductCreateUnsettledException);
    ASSERT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 1);
    EXPECT_EQ(runSync(f.repo->findBarcodeHolder(aCard().barcode, QString())), std::nullopt);

    f.api.server.json("GET", searchPath,
                      {{"products", Json::array({{{"id", "srv-1"}, {"name", "Green tea 100 g"}, {"sku", "TEA-10001"}, {"barcode", "4780001000017"}},
                                                 {{"id", "srv-9"}, {"name", "Black tea"}, {"sku", "BT-1"}, {"barcode", "4780001000017"}}})},
                       {"count", 2}});
    const auto holder = runSync(f.repo->findBarcodeHolder(QStringLiteral(" 4780001000017 "), QString()));
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->productId, QStringLiteral("srv-9"));
    EXPECT_EQ(holder->name, QStringLiteral("Black tea"));
}

// A gateway answered 504 for the creation: the back office took it in and may still be making the
// card. Until its flight is over, finding nothing is no "not made": a retry sends nothing (online or
// offline) and the session's start keeps it in doubt. Made late, the card is adopted; never made,
// the retry after the flight sends it, once.
TEST(ProductCardOnlineCreate, aCreationTheBackOfficeMayStillBeMakingIsNotSentAgainBeforeItsFlightIsOver) {
    for (bool madeLate : {true, false}) {
        SCOPED_TRACE(madeLate ? "made just after the give-up" : "never made");
        CardFixture f(400);
        Json stored = Json::array();
        f.api.server.route("POST", createPath, [&](const SeenRequest&) {
            return FakeReply::json({{"id", "srv-" + std::to_string(f.api.server.hits(createPath))}});
        });
        f.api.server.route("GET", searchPath, [&](const SeenRequest&) { return FakeReply::json({{"products", stored}, {"count", stored.size()}}); });
        f.api.server.failNext(createPath, 504);
        EXPECT_THROW(runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)),
                     product_card::ProductCreateUnsettledException);
        // A minute on: still in its flight.
        f.clock.advanceMs(60'000);
        for (bool offline : {false, true})
            EXPECT_THROW(runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), offline, {}, false)),
                         product_card::ProductCreateUnsettledException);
        EXPECT_EQ(runSync(f.repo->settleRequestsInDoubt()), 1);
        EXPECT_EQ(f.api.server.hits(createPath), 1) << "nothing sent again while it may still be made";
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM outbound_operations")), 0) << "nor queued";
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 1);
        if (madeLate) stored.push_back({{"id", "srv-late"}, {"name", "Green tea 100 g"}, {"sku", "TEA-10001"}, {"barcode", "4780001000017"}});
        f.clock.advanceMs(std::chrono::duration_cast<std::chrono::milliseconds>(requestFlight).count());
        const SaleProductEntity product = runSync(f.repo->createProduct(aCard(), QStringLiteral("S1"), false, {}, false)).product;
        EXPECT_EQ(product.id, madeLate ? QStringLiteral("srv-late") : QStringLiteral("srv-2"));
        EXPECT_EQ(f.api.server.hits(createPath), madeLate ? 1 : 2);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM products")), 1);
        EXPECT_EQ(f.count(QStringLiteral("SELECT COUNT(*) FROM requests_in_doubt")), 0);
    }
}

TEST(ProductCardOnlineCreate, aPluDrawnOfflineSendsAScaleCardThroughTheQueue) {
    CardFixture f;
    serveCatalogue(f.api.server);
    auto card = aCard();
    card.isScalable = true;
    card.scalePlu = 7;
    const auto product = runSync(f.repo->createProduct(card, QStringLiteral("S1"), false, {}, true)).product;
    EXPECT_EQ(f.api.server.hits(createPath), 0);
    const auto local = f.stored(*product.id);
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->product().createdOffline.value_or(false));
    EXPECT_EQ(local->product().outboundPluGenerated, true);
}

}  // namespace
}  // namespace marvo::test::online_create_test
