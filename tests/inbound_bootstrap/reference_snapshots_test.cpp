/*
 * Drives the inbound sync's snapshot steps, one resource at a time, against a scripted back office
 * and an SQLite file in a temporary folder. A test builds a ReferenceRig, registers answers on its
 * server, adjusts the session and calls replace, which runs the coordinator's step to its end and
 * hands back the persisted count. Effects are then read through scalar for rows, settings.written
 * for settings and server.hits for traffic. Settings written by a step do not flow back into the
 * session, so a test sets the session fields itself when a later step must see them.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "core/async/id_generator.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/local_source/sync_session_context.h"
#include "core/local_source/sync_settings_writer.h"
#include "core/network/clients/company/company_api_client.h"
#include "core/network/clients/orders/orders_api_client.h"
#include "core/network/clients/price_tags/price_tag_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/receipts/cheques_api_client.h"
#include "core/network/clients/system/system_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/network/http_service.h"
#include "core/services/app_paths.h"
#include "features/sync_engine/inbound_sync/data/persistence/inbound_sync_persistence_coordinator.h"
#include "features/sync_engine/inbound_sync/data/repositories/sync_metadata_repository_impl.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "support/back_office_api.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"
#include "support/virtual_time.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Plain fields behind a read-only interface, so a test can change what the steps see between two
// calls. The defaults describe a device that already has its company and device id but no order
// prefix: the device id step then has nothing to do, while the order prefix step still has to ask
// the server.
struct Session : SyncSessionContext {
    QString company = QStringLiteral("c-1");
    QString device = QStringLiteral("dev-1");
    QString prefix;
    qint64 sequence = 0;
    [[nodiscard]] QString companyId() const override { return company; }
    [[nodiscard]] QString deviceId() const override { return device; }
    [[nodiscard]] bool isAdmin() const override { return false; }
    [[nodiscard]] QString lastDateTimeOnline() const override { return {}; }
    [[nodiscard]] QString orderPrefix() const override { return prefix; }
    [[nodiscard]] qint64 orderSequence() const override { return sequence; }
};

// What the steps wrote into the settings, key by key.
struct RecordingSettings : SyncSettingsWriter, SyncSettingsFacts {
    std::map<QString, QString> written;
    // Matches the first user in the users test, which makes "u-1" the signed-in one there and
    // "u-2" a bystander.
    QString user = QStringLiteral("u-1");
    // Empty until setIsAdmin is called, which keeps "not decided" apart from "not an
    // administrator". An empty optional equals neither true nor false, so a test comparing this
    // with a bool also proves that the step wrote a value.
    std::optional<bool> admin;
    // Shared by the setting writers that fill the map; a second write under the same key replaces
    // the first. The overrides return this task without awaiting it, so the value is taken by
    // value and lives in the coroutine's own frame, independent of the override's parameter.
    QCoro::Task<> put(const char* key, QString value) {
        written[QString::fromLatin1(key)] = std::move(value);
        co_return;
    }
    // An absent flag is recorded as "false", the same text as an explicit false, so the map cannot
    // tell the two apart.
    static QString flag(std::optional<bool> v) { return v.value_or(false) ? QStringLiteral("true") : QStringLiteral("false"); }
    QCoro::Task<> writeMultipleBarcodesEnabled(std::optional<bool> v) override { return put("multipleBarcodesEnabled", flag(v)); }
    QCoro::Task<> writeGs1Enabled(std::optional<bool> v) override { return put("gs1Enabled", flag(v)); }
    QCoro::Task<> writePermitNegativeMarginality(std::optional<bool> v) override { return put("permitNegativeMarginality", flag(v)); }
    QCoro::Task<> writeAllowNegativeBalance(std::optional<bool> v) override { return put("allowNegativeBalance", flag(v)); }
    QCoro::Task<> writeOrderSequence(qint64 v) override { return put("orderSequence", QString::number(v)); }
    QCoro::Task<> writeOrderPrefix(QString v) override { return put("orderPrefix", v); }
    QCoro::Task<> writeTimeZone(QString v) override { return put("timeZone", v); }
    QCoro::Task<> writeSellerUserIds(QStringList v) override { return put("sellerUserIds", v.join(u',')); }
    QCoro::Task<> writeDeviceId(QString v) override { return put("deviceID", v); }
    QCoro::Task<> writeServerUtcTimeDifference(qint64 s) override { return put("serverUtcTimeDifference", QString::number(s)); }
    [[nodiscard]] QString userId() const override { return user; }
    QCoro::Task<> setIsAdmin(bool value) override {
        admin = value;
        co_return;
    }
};

// Starts with an empty id, which the device id step reports as an id that could not be read; a
// test fills it in to let the step succeed.
struct FixedDeviceIdReader : DeviceIdReader {
    QString id;
    QCoro::Task<QString> read() override { co_return id; }
};

// Predictable ids, counted per rig: the increment comes first, so the first id is "gen-1" and the
// second "gen-2".
struct SequentialIds : IdGenerator {
    int next = 0;
    QString newId() override { return QStringLiteral("gen-%1").arg(++next); }
};

// The coordinator gets raw pointers to the members here, and members are destroyed in reverse
// order of declaration. Keeping the coordinator last means it goes before everything it points to;
// likewise the metadata repository goes before the database its DAO came from, and the database
// before the temporary folders. The clients are built from the base's client and urls, which exist
// before any member is initialised.
struct ReferenceRig : BackOfficeApi {
    TempFolders folders;
    std::unique_ptr<MarvoSqliteDatabase> db;
    Session session;
    RecordingSettings settings;
    FixedDeviceIdReader devices;
    SequentialIds ids;
    std::unique_ptr<SyncMetadataRepositoryImpl> metadata;
    SystemApiClient system{*client, urls.baseUrlFor()};
    UsersApiClient users{*client, urls.baseUrlFor()};
    CompanyApiClient company{*client, urls.baseUrlFor()};
    ChequesApiClient cheques{*client, urls.baseUrlFor()};
    OrdersApiClient orders{*client, urls.baseUrlFor()};
    ProductsApiClient products{*client, urls.baseUrlFor()};
    PriceTagApiClient priceTags{*client, urls.baseUrlFor()};
    HttpService images{factory};
    std::unique_ptr<InboundSyncPersistenceCoordinator> coordinator;

    ReferenceRig() {
        DatabaseOpenOptions options;
        options.path = folders.documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
        // The clock is looked up once, at this point. The tests that install a FakeClock do so
        // after building the rig, so the repository is handed the instance that was in force
        // before.
        metadata = std::make_unique<SyncMetadataRepositoryImpl>(db->dao<SyncMetadataDao>(), Clock::instance());
        InboundSyncPersistenceCoordinator::Services s;
        s.session = &session;
        s.db = db.get();
        s.settings = &settings;
        // One object plays both roles, so the user id the steps read and the administrator flag
        // they set sit beside the recorded settings.
        s.settingsFacts = &settings;
        s.metadata = metadata.get();
        s.images = &images;
        s.system = &system;
        s.users = &users;
        s.company = &company;
        s.cheques = &cheques;
        s.orders = &orders;
        s.products = &products;
        s.priceTags = &priceTags;
        s.deviceIds = &devices;
        s.ids = &ids;
        coordinator = std::make_unique<InboundSyncPersistenceCoordinator>(s);
    }
    // Runs one step to completion under a fresh token that nobody cancels and the default page
    // sizes, which is where the 500 categories per page in the paging test come from. An exception
    // from the step reaches the caller, so tests can wrap this call in EXPECT_THROW.
    qint64 replace(SyncResource r) {
        return runSync(coordinator->replaceSnapshot(r, std::make_shared<SyncCancellationToken>(), SyncLimits::defaults()))
            .persisted;
    }
    // Gives text as it is and 64-bit integers in decimal. No value, or a value of another type,
    // becomes an empty string, so a comparison with QString() does not distinguish a NULL column
    // from a missing row.
    QString scalar(const QString& sql) {
        return runSync(db->read([sql](Sql& s) {
            const auto v = s.scalar(sql);
            if (!v) return QString();
            if (const auto* t = std::get_if<QString>(&*v)) return *t;
            if (const auto* i = std::get_if<qint64>(&*v)) return QString::number(*i);
            return QString();
        }));
    }
};

// Returns the message of the std::exception that f throws, or an empty string when f throws
// nothing. Comparing the result with a non-empty text therefore also fails if the call
// unexpectedly succeeds.
template <class F>
QString errorOf(F f) {
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromStdString(e.what());
    }
    return {};
}

}  // namespace

// The two instants lie 90.6 s before and after 10:00:00. Cutting toward zero gives 90 and -90,
// whereas rounding would give 91 and -91 and flooring would give 90 and -91, so the pair rules out
// both.
TEST(ReferenceSnapshots, serverClockOffsetIsStoredInWholeSecondsCutTowardZero) {
    struct Case {
        const char* now;
        qint64 offset;
    };
    for (const Case c : {Case{"2024-05-01T09:58:29.400Z", 90}, Case{"2024-05-01T10:01:30.600Z", -90}}) {
        SCOPED_TRACE(c.now);
        ReferenceRig rig;
        FakeClock clock;
        clock.set(QDateTime::fromString(QString::fromLatin1(c.now), Qt::ISODateWithMs));
        Clock::setInstance(&clock);
        const qint64 written = rig.replace(SyncResource::serverUtcTime);
        // The fake belongs to this pass of the loop, so it is taken out of the global slot before
        // it is destroyed and before the results are checked.
        Clock::setInstance(nullptr);
        EXPECT_EQ(written, 1);
        EXPECT_EQ(runSync(rig.metadata->readServerUtcOffsetSeconds()), c.offset);
        EXPECT_EQ(rig.settings.written[QStringLiteral("serverUtcTimeDifference")], QString::number(c.offset));
    }
    // A fresh rig whose server answers with a text that is no time: the step must refuse the
    // answer with an exception instead of storing an offset.
    ReferenceRig rig;
    rig.server.json("GET", QStringLiteral("/v1/system/current-utc-time"), {{"current_utc_time", "soon"}});
    EXPECT_THROW(rig.replace(SyncResource::serverUtcTime), InboundSyncBadAnswerException);
}

// Clocks that agree, and an answer 2.6 s on its way, the server's clock read 1.3 s in (and written to
// the second): set against the middle of the round trip the offset is 0. Set against the answer's
// arrival it was -1, and every sale's UTC time a second early.
TEST(ReferenceSnapshots, aSlowAnswerOfTheServersClockIsSetAgainstTheMiddleOfTheRoundTrip) {
    // The middle of the round trip is 10:00:01.3 by the local clock and the server says 10:00:01,
    // a difference of -0.3 s that is cut to 0. The answer arrives at 10:00:02.6, and measuring
    // from there would give -1.6 s, cut to -1.
    ReferenceRig rig;
    FakeClock clock;
    clock.set(QDateTime::fromString(QStringLiteral("2024-05-01T10:00:00.000Z"), Qt::ISODateWithMs));
    Clock::setInstance(&clock);
    // Time moves inside the handler, between the sending of the request and the arrival of its
    // answer, so the step sees different clock readings before and after the call.
    rig.server.route("GET", QStringLiteral("/v1/system/current-utc-time"), [&clock](const SeenRequest&) {
        clock.advanceMs(2600);
        return FakeReply::json({{"current_utc_time", "2024-05-01 10:00:01"}});
    });
    rig.replace(SyncResource::serverUtcTime);
    Clock::setInstance(nullptr);
    EXPECT_EQ(runSync(rig.metadata->readServerUtcOffsetSeconds()), 0);
    EXPECT_EQ(rig.settings.written[QStringLiteral("serverUtcTimeDifference")], QStringLiteral("0"));
}

// Facts fetched once: a stored device id or order prefix makes the step do nothing; a local order
// sequence is never lowered; missing facts are preconditions, not failures.
TEST(ReferenceSnapshots, deviceIdAndOrderPrefixAreFetchedOnceAndNeverGoBack) {
    ReferenceRig rig;
    EXPECT_EQ(rig.replace(SyncResource::deviceId), 0);
    // With no stored id the step turns to the reader, whose id is still empty.
    rig.session.device.clear();
    EXPECT_EQ(errorOf([&] { rig.replace(SyncResource::deviceId); }), QStringLiteral("the device id could not be read"));
    rig.devices.id = QStringLiteral("machine-7");
    EXPECT_EQ(rig.replace(SyncResource::deviceId), 1);
    EXPECT_EQ(rig.settings.written[QStringLiteral("deviceID")], QStringLiteral("machine-7"));

    // The device id just written went into the settings map, not into the session, so the session
    // still has none and the prefix cannot be asked for.
    EXPECT_THROW(rig.replace(SyncResource::orderPrefix), InboundSyncPreconditionException);
    rig.session.device = QStringLiteral("dev-1");
    // The local sequence 57 is ahead of the server's 40. The prefix is stored, but the sequence
    // must stay unwritten, since going back to 40 would hand out order numbers a second time.
    rig.session.sequence = 57;
    rig.server.json("GET", QStringLiteral("/v1/order-number-prefix/dev-1"), {{"prefix", "AB"}, {"sequence", 40}});
    EXPECT_EQ(rig.replace(SyncResource::orderPrefix), 1);
    EXPECT_EQ(rig.settings.written[QStringLiteral("orderPrefix")], QStringLiteral("AB"));
    EXPECT_FALSE(rig.settings.written.contains(QStringLiteral("orderSequence")));
    rig.session.prefix = QStringLiteral("AB");
    EXPECT_EQ(rig.replace(SyncResource::orderPrefix), 0);
    // One request in all: the call made once the session had a prefix returned 0 without asking
    // the server again.
    EXPECT_EQ(rig.server.hits(QStringLiteral("/v1/order-number-prefix/dev-1")), 1);
}

// The comparison is exact, including case and alphabet, so one of the three names qualifies. The
// second user holds the qualifying role in all three passes, which shows that another user's role
// does not count for the signed-in one.
TEST(ReferenceSnapshots, theSignedInUsersRoleNamedExactlyAdminMakesTheAdministrator) {
    for (const char* roleName : {"Админ", "админ", "Admin"}) {
        SCOPED_TRACE(roleName);
        ReferenceRig rig;
        Json users = {{"users",
                       {{{"id", "u-1"}, {"roles", {{{"role", {{"name", roleName}}}}}}},
                        {{"id", "u-2"}, {"roles", {{{"role", {{"name", "Админ"}}}}}}}}}};
        // The sellers list comes from the same path and differs by the show_sellers query item, so
        // a single route answers both: 500 for the sellers and the two users for the plain
        // request.
        rig.server.route("GET", QStringLiteral("/v1/user"), [users](const SeenRequest& r) {
            if (r.query.hasQueryItem(QStringLiteral("show_sellers"))) return FakeReply::json({{"error", "x"}}, 500);
            return FakeReply::json(users);
        });
        EXPECT_EQ(rig.replace(SyncResource::users), 2) << "a failing sellers list does not fail the users";
        EXPECT_EQ(rig.settings.admin, QString::fromUtf8(roleName) == QStringLiteral("Админ"));
        EXPECT_EQ(rig.scalar(QStringLiteral("SELECT count(*) FROM users")), QStringLiteral("2"));
    }
}

// The sequence sent by the server is ignored: cash arrives with 9, card with none and qr with 0,
// yet they are stored as 0, 1 and 2 by position. Sorting by the sent numbers would have put qr
// before cash.
TEST(ReferenceSnapshots, paymentTypesAreNumberedInAnswerOrderAndNeedACompany) {
    ReferenceRig rig;
    rig.server.json("GET", QStringLiteral("/v1/company-payment-type"),
                    {{"company_payment_types", {{{"id", "cash"}, {"sequence", 9}}, {{"id", "card"}}, {{"id", "qr"}, {"sequence", 0}}}},
                     {"count", 3}});
    EXPECT_EQ(rig.replace(SyncResource::companyPaymentTypes), 3);
    EXPECT_EQ(rig.scalar(QStringLiteral("SELECT group_concat(id || ':' || sequence, ',') FROM (SELECT * FROM "
                                        "company_payment_types ORDER BY sequence)")),
              QStringLiteral("cash:0,card:1,qr:2"));
    rig.session.company.clear();
    EXPECT_THROW(rig.replace(SyncResource::companyPaymentTypes), InboundSyncPreconditionException);
    // A resource this call does not handle as a snapshot is rejected as an invalid argument, even
    // though the company is missing here as well.
    EXPECT_THROW(rig.replace(SyncResource::productsDelta), std::invalid_argument);
}

// Logos: the file URL of the logo image, else "logo_url"; the file is named from the template id
// and the bytes, so the same picture keeps its name; an id that is not a plain file name gets no
// file at all (it would name a path outside the documents folder).
TEST(ReferenceSnapshots, receiptLogosAreStoredUnderNamesThatCannotLeaveTheFolder) {
    ReferenceRig rig;
    rig.server.serveFile(QStringLiteral("/files/logo.png"), Json("PNGDATA"));
    const std::string logo = rig.server.fileUrl(QStringLiteral("/files/logo.png")).toStdString();
    // The first template has an empty file URL and so falls back to "logo_url"; the second has a
    // usable logo but an id with path separators; the third has no logo at all. All three rows are
    // still stored, hence the count of 3.
    rig.server.json("GET", QStringLiteral("/v1/cheque"),
                    {{"cheques",
                      {{{"id", "t-1"}, {"logo_image", {{"file_url", ""}}}, {"logo_url", logo}},
                       {{"id", "../../evil"}, {"logo_url", logo}},
                       {{"id", "t-3"}, {"logo_url", ""}}}}});
    EXPECT_EQ(rig.replace(SyncResource::cheques), 3);
    const QString local = rig.scalar(QStringLiteral("SELECT local_logo_url FROM cheques WHERE id = 't-1'"));
    EXPECT_TRUE(QFileInfo(local).fileName().startsWith(QStringLiteral("cheque_logo_t-1_"))) << local.toStdString();
    EXPECT_EQ(QFileInfo(local).absolutePath(), QFileInfo(AppPaths::documentsDir()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo::exists(local));
    EXPECT_EQ(rig.scalar(QStringLiteral("SELECT local_logo_url FROM cheques WHERE id = '../../evil'")), QString());
    EXPECT_FALSE(QFileInfo::exists(QDir(AppPaths::documentsDir()).filePath(QStringLiteral("../../evil"))));
    // Counts the logo files in the folder: one, for "t-1", since neither of the other two
    // templates may leave a file.
    EXPECT_EQ(QDir(AppPaths::documentsDir()).entryList({QStringLiteral("cheque_logo_*")}).size(), 1);

    EXPECT_EQ(rig.replace(SyncResource::cheques), 3);
    EXPECT_EQ(rig.scalar(QStringLiteral("SELECT local_logo_url FROM cheques WHERE id = 't-1'")), local) << "same bytes, same name";
}

// A category missing from the answer may be marked deleted only after the whole list has been
// seen. The "old" row shows whether that happened: it exists locally and is on none of the pages.
TEST(ReferenceSnapshots, categoriesPageUntilCompleteAndOnlyThenMarkTheRestDeleted) {
    auto page = [](int from, int count, int total) {
        // Ids follow the running index, so the range chosen by from and count decides whether two
        // pages overlap. The total is sent as "count" and need not agree with the pages.
        Json list = Json::array();
        for (int i = from; i < from + count; ++i) list.push_back({{"id", "cat-" + std::to_string(i)}, {"name", "C"}, {"parent_id", ""}, {"product_count", 1}, {"company_id", "c-1"}, {"is_open", false}, {"level_number", 0}, {"from_parent", false}, {"super_parent_id", ""}, {"deleted_at", 0}});
        return Json{{"count", total}, {"categories", list}};
    };
    struct Case {
        const char* name;
        std::vector<Json> pages;  // then pages without categories
        // Includes the final empty page for complete lists: pages of 100, 100 and 50 take a fourth
        // request to learn that nothing follows. The repeated page stops the run at the second
        // request, the overlong one at the first.
        int requests;
        bool complete;
        bool longerThanAsked = false;  // refused whole: nothing of it written
    };
    // The list ends at its first page without categories: neither a short page nor the count
    // ends it (a server paging by fewer than asked, or counting something else, would otherwise
    // have the categories after marked deleted).
    const Case cases[] = {
        {"two full pages reaching the total", {page(0, 500, 1000), page(500, 500, 1000)}, 3, true},
        {"a short last page", {page(0, 500, 0), page(500, 500, 0), page(1000, 200, 0)}, 4, true},
        {"pages of 100 for a limit of 500", {page(0, 100, 250), page(100, 100, 250), page(200, 50, 250)}, 4, true},
        {"a count of something else", {page(0, 500, 40), page(500, 500, 40), page(1000, 10, 40)}, 4, true},
        {"a server repeating its first page", {page(0, 500, 0), page(0, 500, 0)}, 2, false},
        {"a page of 501 for a limit of 500", {page(0, 501, 501)}, 1, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReferenceRig rig;
        runSync(rig.db->write(TableNames("catalog_categories"), [](Sql& sql) {
            sql.execScript(QStringLiteral("INSERT INTO catalog_categories (id, name) VALUES ('old', 'Old')"));
        }));
        const auto pages = c.pages;
        rig.server.route("GET", QStringLiteral("/v2/category-list"), [pages](const SeenRequest& r) {
            // Pages are numbered from 1, so page n sits at index n - 1; numbers past the prepared
            // pages get an empty list, which is what ends the paging.
            const auto n = static_cast<std::size_t>(r.query.queryItemValue(QStringLiteral("page")).toInt());
            return FakeReply::json(n <= pages.size() ? pages[n - 1] : Json{{"count", 0}, {"categories", Json::array()}});
        });
        if (c.complete) {
            EXPECT_GT(rig.replace(SyncResource::categories), 0);
            EXPECT_NE(rig.scalar(QStringLiteral("SELECT deleted_at FROM catalog_categories WHERE id = 'old'")), QString());
            // The complete cases contain no id twice, so the sum of the page lengths is the number
            // of rows that must stay live, for example 500 + 500 + 10 = 1010 although that
            // server's count says 40. The query would also count "old" if it were still live, so
            // equality confirms its deletion too.
            std::size_t listed = 0;
            for (const auto& p : c.pages) listed += p["categories"].size();
            EXPECT_EQ(rig.scalar(QStringLiteral("SELECT count(*) FROM catalog_categories WHERE deleted_at IS NULL OR deleted_at = 0")),
                      QString::number(listed))
                << "every listed category is kept";
        } else if (c.longerThanAsked) {
            EXPECT_THROW(rig.replace(SyncResource::categories), InboundSyncBadAnswerException);
            // The one row left is "old"; none of the 501 categories was written, not even the
            // first 500.
            EXPECT_EQ(rig.scalar(QStringLiteral("SELECT count(*) FROM catalog_categories")), QStringLiteral("1"));
        } else {
            // A page that repeats the one before could go on forever, so the step gives up with an
            // exception, and "old" stays unmarked because the list was never seen to its end.
            EXPECT_THROW(rig.replace(SyncResource::categories), InboundSyncPaginationCeilingException);
            EXPECT_EQ(rig.scalar(QStringLiteral("SELECT deleted_at FROM catalog_categories WHERE id = 'old'")), QString());
        }
        EXPECT_EQ(rig.server.hits(QStringLiteral("/v2/category-list")), c.requests);
    }
}

// Four entries come in and two are kept: the second "a" is a duplicate and the empty id cannot be
// stored. The sort order counts kept entries, so "b" gets 1 although it is fourth in the list.
TEST(ReferenceSnapshots, priceTagsOnePerIdWithTheSummaryWhenTheLayoutFails) {
    ReferenceRig rig;
    rig.server.json("GET", QStringLiteral("/v1/price-tag"),
                    {{"price_tags", {{{"id", "a"}, {"name", "A"}}, {{"id", "a"}, {"name", "A again"}}, {{"id", ""}, {"name", "none"}},
                                     {{"id", "b"}, {"name", "B"}}}}});
    rig.server.json("GET", QStringLiteral("/v1/price-tag/a"), {{"id", "a"}, {"name", "A"}, {"width", 40}, {"height", 30}});
    // The layout request for "b" fails, so its row is made from the name in the list; the failure
    // neither drops the template nor fails the step.
    rig.server.failNext(QStringLiteral("/v1/price-tag/b"), 500);
    EXPECT_EQ(rig.replace(SyncResource::priceTags), 2);
    EXPECT_EQ(rig.scalar(QStringLiteral("SELECT group_concat(id || ':' || name || ':' || sort_order, ',') FROM "
                                        "(SELECT * FROM price_tag_templates ORDER BY sort_order)")),
              QStringLiteral("a:A:0,b:B:1"));
}
