// The facade over the legacy store at start-up, on real files in a fresh documents folder: the
// store left by an earlier release (written with the store's own writer), the settings import
// with the tokens, the ladder into a real marvo.sqlite, damaged records, the mirror, the unusable
// file, the diagnostic copy and starts killed at any point. The writes to both stores and the
// queue's move are in app_db_queue_test.cpp.

#include "app_db_fixture.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;
using namespace marvo::test::app_db_fixture;

TEST(AppDbStart, MigratesTheReferenceDataOfAnEarlierReleaseAndKeepsTheTokensOutOfTheTable) {
    Workstation w;
    seedCompanyData(w.old());
    w.start();
    w.migrate();

    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-1"));
    EXPECT_FALSE(w.store->get(QStringLiteral("lastUpdateDateProduct")));  // the first rung forgets the cursor

    // Tokens: in the secure store, never in the table, gone from the legacy store.
    EXPECT_EQ(w.secure.entries().value(accessKey), QStringLiteral("access-secret"));
    EXPECT_EQ(w.secure.entries().value(refreshKey), QStringLiteral("refresh-secret"));
    EXPECT_FALSE(w.store->get(accessKey));
    EXPECT_FALSE(w.store->get(refreshKey));
    EXPECT_FALSE(w.legacyValue(accessKey));
    EXPECT_FALSE(w.legacyValue(refreshKey));
    // The ladder's writes went through the mirror.
    EXPECT_EQ(w.legacyValue(QStringLiteral("dbVersion")), QStringLiteral("8"));

    const auto bookmarks = runSync(w.db->dao<CompanyBookmarkDao>().getAll());
    ASSERT_EQ(bookmarks.size(), 2u);
    for (const auto& b : bookmarks) EXPECT_EQ(b.syncStatus, BookmarkSync::success) << b.localId.toStdString();

    const auto apps = runSync(w.db->dao<ApplicationDao>().getAll());
    ASSERT_EQ(apps.size(), 1u);  // the one without an id stays behind
    EXPECT_EQ(apps[0].id, QStringLiteral("app-1"));
    EXPECT_EQ(apps[0].name, application(QStringLiteral("app-1")).name);

    const auto companies = runSync(w.db->dao<CompanyDao>().getAll());
    ASSERT_EQ(companies.size(), 1u);
    EXPECT_EQ(companies[0].id, QStringLiteral("company-1"));  // the current one, though read second

    auto shops = runSync(w.db->dao<ShopDao>().getAll());
    ASSERT_EQ(shops.size(), 2u);
    std::sort(shops.begin(), shops.end(), [](const auto& a, const auto& b) { return a.shop.id < b.shop.id; });
    EXPECT_EQ(shops[1].shop.companyId, QStringLiteral("company-1"));  // from the settings
    std::vector<QString> phones;
    for (const auto& p : shops[0].phoneNumbers) phones.push_back(p.phoneNumber);
    std::sort(phones.begin(), phones.end());
    EXPECT_EQ(phones, (std::vector<QString>{QStringLiteral("+998 1"), QStringLiteral("+998 2")}));

    const auto boxes = runSync(w.db->dao<CashboxDao>().getAll());
    ASSERT_EQ(boxes.size(), 1u);
    ASSERT_EQ(boxes[0].paymentTypes.size(), 1u);
    EXPECT_EQ(boxes[0].paymentTypes[0].paymentTypeId, QStringLiteral("type-from-cpt"));
    EXPECT_FALSE(boxes[0].paymentTypes[0].paymentTypeName);
}

TEST(AppDbStart, ASecondStartReadsNothingAgainAndKeepsWhatSqliteHolds) {
    Workstation w;
    seedCompanyData(w.old());
    w.start();
    w.migrate();
    // Changes made in the legacy store after the first start never come over again.
    w.old().put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-9")});
    w.old().put(application(QStringLiteral("app-2")));
    w.start();
    w.migrate();
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-1"));
    EXPECT_EQ(runSync(w.db->dao<ApplicationDao>().getAll()).size(), 1u);
    EXPECT_EQ(w.settings->dbVersion(), 8);
}

TEST(AppDbStart, TheLadderStartsFromTheStoredVersion) {
    struct Case {
        const char* stored;  // "" for none
        bool reopened;       // marvo.sqlite existed before this start
        qint64 final;
        bool applicationCopied;
        const char* warning;  // "" for none
    };
    const Case cases[] = {
        {"", false, 8, true, ""},
        {"1", false, 8, true, ""},
        {"abc", false, 8, true, ""},
        {"5", true, 8, false, ""},
        {"5", false, 8, true, "created by this open while the ladder stood at 5"},
        {"8", true, 8, false, ""},
        {"12", true, 12, false, ""},
        {"8", false, 8, true, "created by this open while the ladder stood at 8"},
        {"0", false, 8, false, "no migration step for version 0"},
        {"-3", false, 8, false, "no migration step for version -3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("stored ") + c.stored + (c.reopened ? ", reopened" : ""));
        Workstation w;
        if (c.reopened) w.start();  // the file now exists
        w.old().put(application(QStringLiteral("app-1")));
        if (*c.stored) w.old().put(IsarStorage{QStringLiteral("dbVersion"), QString::fromLatin1(c.stored)});
        if (c.reopened) {
            // The guard is already set by the first start: the version goes in through the settings.
            runSync(w.store->put(QStringLiteral("dbVersion"), QString::fromLatin1(c.stored)));
        }
        const int before = *c.warning ? logged(LogLevel::warning, QString::fromLatin1(c.warning)) : 0;
        w.start();
        w.migrate();
        EXPECT_EQ(w.settings->dbVersion(), c.final);
        EXPECT_EQ(runSync(w.db->dao<ApplicationDao>().getAll()).size(), c.applicationCopied ? 1u : 0u);
        if (*c.warning) {
            EXPECT_EQ(logged(LogLevel::warning, QString::fromLatin1(c.warning)), before + 1);
        }
    }
}

TEST(AppDbStart, ALostVersionWriteStopsTheClimbInsteadOfLooping) {
    Workstation w;
    w.start(QStringLiteral("dbVersion"));
    try {
        w.migrate();
        FAIL() << "the climb went on";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(),
                     "performMigrationDB is stuck at database version 1: the step for it returned without advancing the "
                     "version (now 1). Refusing to run it again in a loop.");
    }
    EXPECT_TRUE(w.appDb->migrationUnfinished());
}

TEST(AppDbStart, AShopOrCashboxWithoutACompanyAnywhereIsSkippedWithAWarning) {
    Workstation w;
    w.old().put(company(QStringLiteral("company-1")));
    w.old().putAll(std::vector<IsarShop>{shop(QStringLiteral("shop-ok")), shop(QStringLiteral("shop-orphan"), QString())});
    IsarCashbox orphan = cashbox(QStringLiteral("box-orphan"), QStringLiteral("shop-ok"));
    orphan.companyId = std::nullopt;
    w.old().putAll(std::vector<IsarCashbox>{cashbox(QStringLiteral("box-ok"), QStringLiteral("shop-ok")), orphan});
    w.start();  // no "companyId" in the settings
    w.migrate();
    EXPECT_EQ(w.settings->dbVersion(), 8);
    const auto shops = runSync(w.db->dao<ShopDao>().getAll());
    ASSERT_EQ(shops.size(), 1u);
    EXPECT_EQ(shops[0].shop.id, QStringLiteral("shop-ok"));
    const auto boxes = runSync(w.db->dao<CashboxDao>().getAll());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].cashbox.id, QStringLiteral("box-ok"));
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("the shop shop-orphan of")), 1);
    EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("the cashbox box-orphan of")), 1);
}

namespace {

quint32 u24At(const QByteArray& b, quint32 at) {
    return quint32(quint8(b[at])) | (quint32(quint8(b[at + 1])) << 8) | (quint32(quint8(b[at + 2])) << 16);
}
void setU24(QByteArray& b, quint32 at, quint32 v) {
    b[at] = char(v & 0xFF);
    b[at + 1] = char((v >> 8) & 0xFF);
    b[at + 2] = char((v >> 16) & 0xFF);
}

struct Damage {
    const char* name;
    // Changes a good record; `text` and `list` are the slots of a text and a list property (list 0:
    // the type has none).
    void (*apply)(QByteArray& b, quint32 text, quint32 list);
};

const Damage damages[] = {
    {"static size 0", [](QByteArray& b, quint32, quint32) { b[0] = b[1] = 0; }},
    {"static size past the end",
     [](QByteArray& b, quint32, quint32) {
         const auto n = quint32(b.size() + 1);
         b[0] = char(n & 0xFF);
         b[1] = char(n >> 8);
     }},
    {"offset into the static part", [](QByteArray& b, quint32 text, quint32) { setU24(b, text, 2); }},
    {"offset past the end", [](QByteArray& b, quint32 text, quint32) { setU24(b, text, quint32(b.size())); }},
    {"text length 0xFFFFFF", [](QByteArray& b, quint32 text, quint32) { setU24(b, u24At(b, text), 0xFFFFFF); }},
    {"bad UTF-8", [](QByteArray& b, quint32 text, quint32) { b[u24At(b, text) + 3] = char(0xFF); }},
    {"list count 0xFFFFFF",
     [](QByteArray& b, quint32 text, quint32 list) { setU24(b, list ? u24At(b, list) : u24At(b, text), 0xFFFFFF); }},
};

// Puts the good object, then damaged copies of its record under other keys (one per damage and
// one per shorter length); returns how many damaged records went in.
template <LegacyCollectionType T>
int injectDamaged(LegacyStore& store, const T& good, const char* textProperty, const char* listProperty) {
    const LegacyTypeInfo& type = legacyType<T>();
    const qint64 key = store.put(good);
    const QByteArray bytes = *store.getRaw(type, key);
    const auto& offsets = store.layouts().of(type).offsets;
    const quint32 text = offsets[std::size_t(type.property(QLatin1String(textProperty))->id)];
    const quint32 list = listProperty ? offsets[std::size_t(type.property(QLatin1String(listProperty))->id)] : 0;
    int n = 0;
    qint64 next = 1;
    for (const auto& d : damages) {
        QByteArray b = bytes;
        d.apply(b, text, list);
        store.putRaw(type, next++, b);
        ++n;
    }
    // Cut short at every length (at most about 60 of them for a large record, spread over it, so the
    // log lines of one test stay well inside the log's history).
    const qsizetype step = std::max<qsizetype>(1, bytes.size() / 60);
    for (qsizetype length = 0; length < bytes.size(); length += step) {
        store.putRaw(type, next++, bytes.left(length));
        ++n;
    }
    return n;
}

}  // namespace

namespace {

void appendU24(QByteArray& b, quint32 v) {
    b.append(char(v & 0xFF));
    b.append(char((v >> 8) & 0xFF));
    b.append(char((v >> 16) & 0xFF));
}

// The static part of a record of `type` with every property null but the object list at `slot`,
// which holds one record of `length` bytes right behind it.
QByteArray holderOfOne(const LegacyLayouts& layouts, const LegacyTypeInfo& type, const char* listProperty, quint32 length) {
    const LegacyLayout& layout = layouts.of(type);
    QByteArray b(qsizetype(layout.staticSize), '\0');
    b[0] = char(layout.staticSize & 0xFF);
    b[1] = char(layout.staticSize >> 8);
    setU24(b, layout.offsets[std::size_t(type.property(QLatin1String(listProperty))->id)], layout.staticSize);
    appendU24(b, 1);
    appendU24(b, length + 1);
    return b;
}

// The raw record of a user's permissions whose one permission nests `depth` children deep: the
// store's own writer refuses such a record, so it is put together byte by byte.
QByteArray deepPermissions(const LegacyLayouts& layouts, int depth) {
    const LegacyTypeInfo& permission = legacyType<Permission>();
    const quint32 leaf = layouts.of(permission).staticSize;
    std::vector<quint32> lengths{leaf};  // lengths[i]: a permission with i levels below it
    for (int i = 1; i <= depth; ++i) lengths.push_back(layouts.of(permission).staticSize + 6 + lengths.back());
    QByteArray out = holderOfOne(layouts, legacyType<IsarUserPermissions>(), "sections",
                                 layouts.of(legacyType<Section>()).staticSize + 6 + lengths.back());
    out += holderOfOne(layouts, legacyType<Section>(), "permissions", lengths.back());
    out.reserve(out.size() + qsizetype(lengths.back()));
    for (int i = depth; i >= 1; --i) out += holderOfOne(layouts, permission, "children", lengths[std::size_t(i) - 1]);
    QByteArray innermost(qsizetype(leaf), '\0');
    innermost[0] = char(leaf & 0xFF);
    innermost[1] = char(leaf >> 8);
    return out + innermost;
}

}  // namespace

TEST(AppDbStart, DamagedRecordsAreSkippedWithOneLogLineEachAndTheGoodOnesArrive) {
    Workstation w;
    LegacyStore& old = w.old();
    old.put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-1")});
    const int settings = injectDamaged(old, IsarStorage{QStringLiteral("printer"), QStringLiteral("kitchen")}, "data", nullptr);
    const int bookmarks = injectDamaged(old, bookmark(QStringLiteral("b-good"), QStringLiteral("SUCCESS")), "localId", nullptr);
    const int apps = injectDamaged(old, application(QStringLiteral("app-good")), "name", "phoneNumbers");
    old.put(company(QStringLiteral("company-1")));
    const int shops = injectDamaged(old, shop(QStringLiteral("shop-good")), "name", "phoneNumbers");
    const int boxes = injectDamaged(old, cashbox(QStringLiteral("box-good"), QStringLiteral("shop-good")), "name", "paymentTypes");
    IsarProduct card = filled<IsarProduct>(11);
    card.id = QStringLiteral("p-good");
    const int products = injectDamaged(old, card, "name", "additionalBarcodes");
    IsarOrder order = filled<IsarOrder>(12);
    order.id = QStringLiteral("o-good");
    const int orders = injectDamaged(old, order, "orderNumber", "debtPayments");
    IsarCustomer customer = filled<IsarCustomer>(13);
    customer.id = QStringLiteral("c-good");
    const int customers = injectDamaged(old, customer, "firstName", "phoneNumbers");
    IsarClientDebt clientDebt = filled<IsarClientDebt>(14);
    clientDebt.id = QStringLiteral("d-good");
    const int debts = injectDamaged(old, clientDebt, "comment", "payments");
    // A permission tree far deeper than any record nests: read without running out of stack.
    old.putRaw(legacyType<IsarUserPermissions>(), fastHash(QStringLiteral("user-deep")), deepPermissions(old.layouts(), 10000));

    w.start();
    w.migrate();

    EXPECT_EQ(w.settings->dbVersion(), 8);
    EXPECT_EQ(w.store->get(QStringLiteral("printer")), QStringLiteral("kitchen"));
    EXPECT_EQ(w.settings->companyId(), QStringLiteral("company-1"));
    const auto marks = runSync(w.db->dao<CompanyBookmarkDao>().getAll());
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].localId, QStringLiteral("b-good"));
    const auto appRows = runSync(w.db->dao<ApplicationDao>().getAll());
    ASSERT_EQ(appRows.size(), 1u);
    EXPECT_EQ(appRows[0].id, QStringLiteral("app-good"));
    ASSERT_EQ(runSync(w.db->dao<ShopDao>().getAll()).size(), 1u);
    ASSERT_EQ(runSync(w.db->dao<CashboxDao>().getAll()).size(), 1u);

    const auto lines = [](const char* type) {
        return logged(LogLevel::warning, QStringLiteral("the %1 record with key").arg(QLatin1String(type)));
    };
    EXPECT_TRUE(waitUntil([&] { return lines("IsarCashbox") >= boxes; }));
    EXPECT_EQ(lines("IsarStorage"), settings);
    EXPECT_EQ(lines("IsarCompanyBookmark"), bookmarks);
    EXPECT_EQ(lines("IsarApplication"), apps);
    EXPECT_EQ(lines("IsarShop"), shops);
    EXPECT_EQ(lines("IsarCashbox"), boxes);

    EXPECT_EQ(runSync(w.db->dao<ProductDao>().getIds()), QSet<QString>{QStringLiteral("p-good")});
    EXPECT_EQ(runSync(w.db->dao<OrderDao>().getIds()), QSet<QString>{QStringLiteral("o-good")});
    EXPECT_EQ(runSync(w.db->dao<CustomerDao>().getIds()), QSet<QString>{QStringLiteral("c-good")});
    EXPECT_EQ(runSync(w.db->dao<ClientDebtDao>().getIds()), QSet<QString>{QStringLiteral("d-good")});
    EXPECT_EQ(lines("IsarProduct"), products);
    EXPECT_EQ(lines("IsarOrder"), orders);
    EXPECT_EQ(lines("IsarCustomer"), customers);
    EXPECT_EQ(lines("IsarClientDebt"), debts);
    EXPECT_FALSE(w.appDb->migrationUnfinished());
    // The import's read of the permission book skips the deep record with its line.
    EXPECT_FALSE(runSync(w.db->dao<UserPermissionsDao>().get()));
    EXPECT_TRUE(waitUntil([&] { return lines("IsarUserPermissions") == 1; }));
}

TEST(AppDbMirror, RepeatsPutsAndRemovesInCallOrderAndLogsAFailedLegacyWrite) {
    Workstation w;
    w.start();
    // Put then remove, started together: the legacy store ends without the key.
    auto put = w.store->put(QStringLiteral("printer"), QStringLiteral("kitchen"));
    auto remove = w.store->remove(QStringLiteral("printer"));
    runSync(std::move(put));
    runSync(std::move(remove));
    EXPECT_FALSE(w.legacyValue(QStringLiteral("printer")));
    runSync(w.store->put(QStringLiteral("language"), QStringLiteral("uz")));
    EXPECT_EQ(w.legacyValue(QStringLiteral("language")), QStringLiteral("uz"));
    // A record another key's hash happens to share is not the key's: it stays.
    w.old().putRaw(legacyType<IsarStorage>(), fastHash(QStringLiteral("ghost")),
                   encode(IsarStorage{QStringLiteral("other"), QStringLiteral("x")}, w.old().layouts()));
    runSync(w.store->remove(QStringLiteral("ghost")));
    EXPECT_TRUE(w.old().getRaw(legacyType<IsarStorage>(), fastHash(QStringLiteral("ghost"))));

    // A legacy store that cannot take the write: logged, the caller and SQLite unaffected.
    QTemporaryDir elsewhere;
    std::shared_ptr<LegacyStore> without = LegacyStore::open(elsewhere.path(), {&legacyType<IsarProduct>()});
    IsarStorageMirror failing(without, *w.db);
    KeyValueStore store(w.db->dao<LocalStorageDao>(), &failing);
    runSync(store.put(QStringLiteral("scale"), QStringLiteral("com3")));
    EXPECT_EQ(store.get(QStringLiteral("scale")), QStringLiteral("com3"));
    EXPECT_TRUE(waitUntil([] { return logged(LogLevel::error, QStringLiteral("IsarStorageMirror: put scale did not reach")) == 1; }));
}

TEST(AppDbOpen, AnUnusableFileIsMovedAsideKeptAndReportedAndAnEmptyStoreOpens) {
    struct Case {
        const char* name;
        void (*spoil)(const QString& path);
    };
    const Case cases[] = {
        {"not a store",
         [](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"a newer container version",
         [](const QString& path) {
             auto store = LegacyStore::open(QFileInfo(path).absolutePath(), AppDB::collections());
             store->put(IsarStorage{QStringLiteral("k"), QStringLiteral("v")});
             store.reset();
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.seek(60);  // SQLite's header: the user version
             f.write(QByteArray::fromHex("00000002"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolders folders;
        const QString path = folders.documents() + QStringLiteral("/marvo_db.isar");
        QDir().mkpath(folders.documents());
        c.spoil(path);
        QFile original(path);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        const QByteArray before = original.readAll();
        original.close();

        std::exception_ptr reported;
        auto store = AppDB::getInstance(folders.documents(), [&](std::exception_ptr e) { reported = e; });
        EXPECT_TRUE(reported);
        EXPECT_EQ(store->count<IsarStorage>(), 0u);
        const QStringList aside = QDir(folders.documents()).entryList({QStringLiteral("marvo_db.isar.unusable.*")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        QFile kept(QDir(folders.documents()).filePath(aside[0]));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), before);
    }
}

TEST(AppDbDiagnostics, TheCopyHoldsNeitherTokensNorPasswordsAndTheLiveStoreKeepsThem) {
    Workstation w;
    IsarUser user = filled<IsarUser>(2);
    user.id = QStringLiteral("user-1");
    user.password = QStringLiteral("pw-Zq81x");
    w.old().put(user);
    w.old().putAll(std::vector<IsarStorage>{{accessKey, QStringLiteral("tok-Aa91")},
                                            {QStringLiteral("language"), QStringLiteral("ru")}});
    // The import moves the token out; one that came back (a deletion that failed) must not reach
    // the copy either.
    w.start();
    w.old().put(IsarStorage{accessKey, QStringLiteral("tok-Aa91")});

    QTemporaryDir out;
    const QString copyPath = out.path() + QStringLiteral("/copy.isar");
    runSync(w.appDb->copyLegacyStore(copyPath));

    QFile f(copyPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("tok-Aa91"));
    EXPECT_FALSE(bytes.contains("pw-Zq81x"));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("copy.isar")});

    QTemporaryDir readBack;
    ASSERT_TRUE(QFile::copy(copyPath, readBack.path() + QStringLiteral("/marvo_db.isar")));
    auto copy = LegacyStore::open(readBack.path(), AppDB::collections());
    const auto users = copy->findAll<IsarUser>();
    ASSERT_EQ(users.objects.size(), 1u);
    EXPECT_FALSE(users.objects[0].second.password);
    EXPECT_EQ(users.objects[0].second.firstName, user.firstName);
    EXPECT_FALSE(copy->get<IsarStorage>(fastHash(accessKey)));
    EXPECT_EQ(copy->get<IsarStorage>(fastHash(QStringLiteral("language")))->data, QStringLiteral("ru"));

    EXPECT_EQ(w.old().get<IsarUser>(fastHash(QStringLiteral("user-1")))->password, QStringLiteral("pw-Zq81x"));
    EXPECT_EQ(w.legacyValue(accessKey), QStringLiteral("tok-Aa91"));
}

// The payment types' tokens are kept in three collections of the legacy store; the diagnostic
// copy holds none of them. The copy is read as plain bytes (free pages included) and back.
TEST(AppDbDiagnostics, TheCopyHoldsNoPaymentTypeTokenWhereverThePaymentTypeIsKept) {
    Workstation w;
    w.start();
    IsarCompanyPaymentType type = filled<IsarCompanyPaymentType>(4);
    type.id = QStringLiteral("cpt-1");
    type.token = QStringLiteral("ptk-company-Qx71");
    IsarCashbox cashbox = filled<IsarCashbox>(5);
    cashbox.id = QStringLiteral("cb-1");
    ASSERT_TRUE(cashbox.paymentTypes && !cashbox.paymentTypes->empty());
    int n = 0;
    for (auto& entry : *cashbox.paymentTypes) {
        entry.companyPaymentType = filled<CompanyPaymentType>(6 + n);
        entry.companyPaymentType->token = QStringLiteral("ptk-cashbox-%1-Wc52").arg(++n);
    }
    cashbox.paymentTypes->push_back(PaymentTypes{QStringLiteral("pt-none"), std::nullopt, true});
    IsarOrder order = filled<IsarOrder>(7);
    order.id = QStringLiteral("order-1");
    ASSERT_TRUE(order.orderDetail);
    order.orderDetail->orderPayments = std::vector<OrderPayment>{filled<OrderPayment>(8), filled<OrderPayment>(9), OrderPayment{}};
    n = 0;
    for (auto& payment : *order.orderDetail->orderPayments) {
        if (!payment.companyPaymentType) continue;
        payment.companyPaymentType->token = QStringLiteral("ptk-order-%1-Ro93").arg(++n);
    }
    IsarOrder cashOnly = filled<IsarOrder>(10);
    cashOnly.id = QStringLiteral("order-2");
    cashOnly.orderDetail->orderPayments.reset();
    w.old().put(type);
    w.old().put(cashbox);
    w.old().putAll(std::vector<IsarOrder>{order, cashOnly});

    QTemporaryDir out;
    const QString copyPath = out.path() + QStringLiteral("/copy.isar");
    runSync(w.appDb->copyLegacyStore(copyPath));

    QFile f(copyPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_FALSE(bytes.contains("ptk-")) << "a payment type's token is in the copy";
    EXPECT_TRUE(bytes.contains("order-2"));

    QTemporaryDir readBack;
    ASSERT_TRUE(QFile::copy(copyPath, readBack.path() + QStringLiteral("/marvo_db.isar")));
    auto copy = LegacyStore::open(readBack.path(), AppDB::collections());
    const auto copiedType = copy->get<IsarCompanyPaymentType>(fastHash(QStringLiteral("cpt-1")));
    ASSERT_TRUE(copiedType);
    EXPECT_FALSE(copiedType->token);
    EXPECT_EQ(copiedType->name, type.name);
    const auto copiedCashbox = copy->get<IsarCashbox>(fastHash(QStringLiteral("cb-1")));
    ASSERT_TRUE(copiedCashbox && copiedCashbox->paymentTypes);
    ASSERT_EQ(copiedCashbox->paymentTypes->size(), cashbox.paymentTypes->size());
    EXPECT_EQ((*copiedCashbox->paymentTypes)[0].companyPaymentType->name, (*cashbox.paymentTypes)[0].companyPaymentType->name);
    const auto copiedOrder = copy->get<IsarOrder>(fastHash(QStringLiteral("order-1")));
    ASSERT_TRUE(copiedOrder);
    EXPECT_EQ(copiedOrder->orderDetail->orderPayments->size(), 3u);
    EXPECT_EQ((*copiedOrder->orderDetail->orderPayments)[0].paidAmount, (*order.orderDetail->orderPayments)[0].paidAmount);
    EXPECT_TRUE(copy->get<IsarOrder>(fastHash(QStringLiteral("order-2"))));

    // The live store keeps them.
    EXPECT_EQ(w.old().get<IsarCompanyPaymentType>(fastHash(QStringLiteral("cpt-1")))->token, type.token);
    EXPECT_EQ(w.old().get<IsarOrder>(fastHash(QStringLiteral("order-1")))->orderDetail->orderPayments->front().companyPaymentType->token,
              QStringLiteral("ptk-order-1-Ro93"));
}

namespace {

// Everything a start leaves in SQLite and the settings, in one comparable text.
QString stateOf(Workstation& w) {
    QStringList out;
    out << QStringLiteral("dbVersion=%1 unfinished=%2").arg(w.settings->dbVersion()).arg(w.appDb->migrationUnfinished());
    QStringList keys = w.store->getKeys().values();
    keys.sort();
    for (const auto& k : keys) out << k + QLatin1Char('=') + w.store->get(k).value_or(QString());
    for (const auto& b : runSync(w.db->dao<CompanyBookmarkDao>().getAll())) out << QStringLiteral("bookmark ") + b.localId;
    for (const auto& a : runSync(w.db->dao<ApplicationDao>().getAll())) out << QStringLiteral("application ") + a.id;
    for (const auto& c : runSync(w.db->dao<CompanyDao>().getAll())) out << QStringLiteral("company ") + c.id;
    for (const auto& s : runSync(w.db->dao<ShopDao>().getAll()))
        out << QStringLiteral("shop %1 phones %2").arg(s.shop.id).arg(s.phoneNumbers.size());
    for (const auto& c : runSync(w.db->dao<CashboxDao>().getAll()))
        out << QStringLiteral("cashbox %1 types %2").arg(c.cashbox.id).arg(c.paymentTypes.size());
    if (const auto op = runSync(w.db->dao<OutboundOperationDao>().getByDeduplicationKey(QStringLiteral("k-seed")))) {
        out << QStringLiteral("queued %1 attempts %2").arg(op->entityId).arg(op->attemptCount);
    }
    out << QStringLiteral("legacy queue %1").arg(w.old().count<IsarOutboundOperation>());
    QSet<QString> productIds = runSync(w.db->dao<ProductDao>().getIds());
    std::vector<QString> ids(productIds.begin(), productIds.end());
    for (const auto& p : runSync(w.db->dao<ProductDao>().getAll(ids))) {
        out << QStringLiteral("product %1 %2 %3 prices %4")
                   .arg(p.product().id)
                   .arg(p.product().serverConfirmedAtMs.value_or(-1))
                   .arg(p.product().name.value_or(QString()))
                   .arg(p.shopPrices().size());
    }
    for (const auto& o : runSync(w.db->dao<OrderDao>().getAllOrders())) {
        out << QStringLiteral("order %1 %2 offline %3 lines %4")
                   .arg(o.id.value_or(QString()))
                   .arg(o.serverConfirmedAtMs.value_or(-1))
                   .arg(o.createdOffline)
                   .arg(o.orderDetail && o.orderDetail->orderItems ? o.orderDetail->orderItems->size() : 0);
    }
    const QSet<QString> customerIds = runSync(w.db->dao<CustomerDao>().getIds());
    for (const auto& c : runSync(w.db->dao<CustomerDao>().getAll(QStringList(customerIds.begin(), customerIds.end()))))
        out << QStringLiteral("customer %1 %2").arg(c.id.value_or(QString())).arg(c.serverConfirmedAtMs.value_or(-1));
    const QSet<QString> debtIds = runSync(w.db->dao<ClientDebtDao>().getIds());
    for (const auto& d : runSync(w.db->dao<ClientDebtDao>().getAll(QStringList(debtIds.begin(), debtIds.end()))))
        out << QStringLiteral("debt %1 %2 transactions %3").arg(d.id.value_or(QString()), d.companyId).arg(d.transactions.size());
    for (const auto& [key, o] : w.old().findAll<IsarOrder>().objects)
        out << QStringLiteral("legacy order %1 %2").arg(o.id.value_or(QString()), o.syncStatus.value_or(QStringLiteral("-")));
    for (const auto& [key, c] : w.old().findAll<IsarCustomer>().objects)
        out << QStringLiteral("legacy customer %1 %2").arg(c.id.value_or(QString()), c.syncStatus.value_or(QStringLiteral("-")));
    out << QStringLiteral("adoption pending %1").arg(runSync(w.db->dao<SyncMetadataDao>().readLegacyRowAdoptionPending()));
    out.sort();
    return out.join(QLatin1Char('\n'));
}

void seedQueue(LegacyStore& old) {
    IsarOutboundOperation op;
    op.operationId = QStringLiteral("op-seed");
    op.deduplicationKey = QStringLiteral("k-seed");
    op.companyId = QStringLiteral("company-1");
    op.kind = QStringLiteral("orderCreate");
    op.entityId = QStringLiteral("order-seed");
    op.status = QStringLiteral("pending");
    op.attemptCount = 1;
    old.put(op);
}

int runStartChild(const QString& documents, const QString& point) {
    return runSelfAsKilledChild(QStringLiteral("AppDbCrashChild.DISABLED_Start"), QStringLiteral("APPDB_CRASH_DOCS"), documents, QStringLiteral("APPDB_CRASH_AT"), point);
}

}  // namespace

// Run only as the child of the test below: starts the workstation in the given folder and kills
// the process at the given point.
TEST(AppDbCrashChild, DISABLED_Start) {
    const char* documents = std::getenv("APPDB_CRASH_DOCS");
    const char* point = std::getenv("APPDB_CRASH_AT");
    ASSERT_TRUE(documents && point);
    Workstation w;
    w.givenDocuments = QString::fromLocal8Bit(documents);
    const QString at = QString::fromLocal8Bit(point);
    w.checkpoint = [at](const QString& reached) {
        if (reached == at) std::raise(SIGKILL);
    };
    w.start();
    w.migrate();
}

namespace {

// Each start is killed at one point in a child process; the next start in the same folder must
// leave both stores as one uninterrupted start does.
void expectKilledStartsEndLikeAnUninterruptedOne(int products, const std::vector<const char*>& points) {
    Workstation reference;
    seedCompanyData(reference.old());
    seedQueue(reference.old());
    seedBusinessRows(reference.old(), products);
    reference.start();
    reference.migrate();
    const QString expected = stateOf(reference);

    for (const char* point : points) {
        SCOPED_TRACE(point);
        Workstation w;
        seedCompanyData(w.old());
        seedQueue(w.old());
        seedBusinessRows(w.old(), products);
        w.legacy.reset();  // the child opens the folder itself
        EXPECT_EQ(runStartChild(w.documents(), QString::fromLatin1(point)), -1);
        w.start();
        w.migrate();
        EXPECT_EQ(stateOf(w), expected);
        // Tokens: the child's secure store (in memory here, unlike the keychain) died with it; a
        // kill before their legacy records are deleted leaves them there for the next start, which
        // moves them. In no case do they reach the table or stay in the legacy store.
        if (QString::fromLatin1(point).startsWith(QLatin1String("import"))) {
            EXPECT_EQ(w.secure.entries().value(accessKey), QStringLiteral("access-secret"));
            EXPECT_EQ(w.secure.entries().value(refreshKey), QStringLiteral("refresh-secret"));
        }
        EXPECT_FALSE(w.store->get(accessKey));
        EXPECT_FALSE(w.legacyValue(accessKey));
    }
}

}  // namespace

// The points are spread over a few tests so that each child-process run stays well inside the
// time a test may take on a loaded machine.
TEST(AppDbStart, AStartKilledAtAnyPointEndsLikeAnUninterruptedOneAtTheNextStart) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"import before commit", "import after commit", "rung 1 done"});
}

TEST(AppDbStart, AStartKilledAfterAReferenceRungEndsLikeAnUninterruptedOne) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"rung 2 done", "rung 3 done", "rung 4 done", "rung 5 done"});
}

TEST(AppDbStart, AStartKilledAfterABusinessRungOrInsideTheAdoptionEndsLikeAnUninterruptedOne) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"rung 6 done", "rung 7 done", "inside the adoption"});
}

TEST(AppDbStart, AStartKilledAroundTheQueueMoveEndsLikeAnUninterruptedOne) {
    expectKilledStartsEndLikeAnUninterruptedOne(30, {"queue moved", "inside the legacy deletion"});
}

TEST(AppDbStart, AStartKilledBetweenTwoPagesOfTheProductCopyEndsLikeAnUninterruptedOne) {
    // Products enough for a second page.
    expectKilledStartsEndLikeAnUninterruptedOne(int(LegacyBusinessCopy::pageSize) + 1, {"between copy pages"});
}