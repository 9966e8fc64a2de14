// The legacy reference books at start-up, on real files: a legacy store written by the store's own
// writer with every book, one damaged record and one book that cannot be read at all (a page of
// its file cut out of its chain, as a disk fault leaves it), imported into a real marvo.sqlite.

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "core/database_sqlite/daos/catalog_category_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "core/database_sqlite/daos/cheque_dao.h"
#include "core/database_sqlite/daos/company_bookmark_dao.h"
#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/database_sqlite/daos/sync_metadata_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/services/logging/log.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "database/app_db/app_db.h"
#include "database/app_db/legacy_app_types.h"
#include "database/app_db/legacy_key_values.h"
#include "database/app_db/legacy_reference_books.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "legacy_test_support.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace legacy_reference_books_test {
using legacy::Section;

namespace {

int logged(LogLevel level, const QString& needle) {
    Log::init();
    const auto& history = Log::viewer().history();
    return int(std::count_if(history.begin(), history.end(),
                             [&](const LogEntry& e) { return e.level == level && e.message.contains(needle); }));
}

const QString password = QStringLiteral("pw-legacy-7Yq");
const QString unreadableBook = QStringLiteral("user permissions");
const QString unreadableMark = QStringLiteral("page-chain-");

template <class T>
T withId(int seed, const QString& id) {
    T object = filled<T>(seed);
    object.id = id;
    return object;
}

Permission node(const QString& id, std::vector<Permission> children) {
    Permission p = filled<Permission>(1, 3);
    p.id = id;
    p.children = std::move(children);
    return p;
}

// What an earlier release left: two records of every book (a user with a password, a receipt
// template with a logo address, a permission tree three levels deep, a category without
// ancestors), one damaged brand record, one favourite and the settings pairs.
void writeEarlierRelease(LegacyStore& old) {
    IsarUser user = withId<IsarUser>(1, QStringLiteral("user-1"));
    user.password = password;
    old.putAll(std::vector<IsarUser>{user, withId<IsarUser>(2, QStringLiteral("user-2"))});
    IsarUserPermissions permissions;
    permissions.userId = QStringLiteral("user-1");
    Section section = filled<Section>(1, 3);
    Permission leaf = node(QStringLiteral("limit"), {});
    // Larger than a page of the file: the record runs on over several pages. (This book's records
    // come first in the file's order; the client debts, which the import does not read, stand
    // between them and the next book, so no read of another book passes through them.)
    leaf.description = unreadableMark + QString(20000, QLatin1Char('Z'));
    section.permissions = std::vector<Permission>{node(QStringLiteral("sale"), {node(QStringLiteral("discount"), {leaf})})};
    permissions.sections = std::vector<Section>{section};
    old.put(permissions);
    std::vector<IsarClientDebt> debts;
    for (int i = 0; i < 10; ++i) debts.push_back(withId<IsarClientDebt>(i, QStringLiteral("debt-%1").arg(i)));
    old.putAll(debts);
    old.putAll(std::vector<IsarCompanyPaymentType>{withId<IsarCompanyPaymentType>(1, QStringLiteral("cash")),
                                                   withId<IsarCompanyPaymentType>(2, QStringLiteral("card"))});
    IsarCompanyCurrency currency = filled<IsarCompanyCurrency>(1);
    currency.companyId = QStringLiteral("company-1");
    old.put(currency);
    IsarCheque cheque = withId<IsarCheque>(1, QStringLiteral("cheque-1"));
    cheque.logoUrl = QStringLiteral("/home/cashier/logo.png");
    old.put(cheque);
    old.put(withId<IsarLoyaltyProgram>(1, QStringLiteral("loyalty-1")));
    IsarProductCategory category = withId<IsarProductCategory>(1, QStringLiteral("category-1"));
    category.allParentIds.reset();
    old.putAll(std::vector<IsarProductCategory>{category, withId<IsarProductCategory>(2, QStringLiteral("category-2"))});
    old.putAll(std::vector<IsarBrand>{withId<IsarBrand>(1, QStringLiteral("brand-1")), withId<IsarBrand>(2, QStringLiteral("brand-2"))});
    const QByteArray good = *old.getRaw(legacyType<IsarBrand>(), fastHash(QStringLiteral("brand-1")));
    old.putRaw(legacyType<IsarBrand>(), 77, good.left(good.size() - 3));  // the damaged record
    old.putAll(std::vector<IsarSupplier>{withId<IsarSupplier>(1, QStringLiteral("supplier-1")),
                                         withId<IsarSupplier>(2, QStringLiteral("supplier-2"))});
    old.putAll(std::vector<IsarProductCharacteristic>{withId<IsarProductCharacteristic>(1, QStringLiteral("colour"))});
    old.putAll(std::vector<IsarMeasurementUnit>{withId<IsarMeasurementUnit>(1, QStringLiteral("kg")),
                                                withId<IsarMeasurementUnit>(2, QStringLiteral("pcs"))});
    IsarCompanyBookmark bookmark;
    bookmark.localId = QStringLiteral("fav-1");
    bookmark.companyId = QStringLiteral("company-1");
    old.put(bookmark);
    old.put(IsarStorage{QStringLiteral("companyId"), QStringLiteral("company-1")});
}

// The legacy file on disk with the page chain of the large permissions record cut (a page whose
// successor number points past the end of the file), and the bytes to mend it with.
struct CutPage {
    QString path;
    qint64 at = -1;
    QByteArray original;

    void cut() {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray bytes = f.readAll();
        const int pageSize = (quint8(bytes[16]) << 8) | quint8(bytes[17]);
        ASSERT_GT(pageSize, 0);
        // An overflow page in the middle of the chain: its number of the next page, then nothing
        // but the record's text.
        const QByteArray filler(pageSize - 4, 'Z');
        for (qint64 page = 0; page * pageSize < bytes.size(); ++page)
            if (bytes.mid(page * pageSize + 4, pageSize - 4) == filler && bytes.mid(page * pageSize, 4) != QByteArray(4, '\0')) {
                at = page * pageSize;
                break;
            }
        ASSERT_GE(at, 0) << "no overflow page of the large record";
        original = bytes.mid(at, 4);
        f.seek(at);
        f.write(QByteArray::fromHex("7ffffff0"));
    }
    void mend() {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(at);
        f.write(original);
    }
};

struct Upgrade {
    TempFolders folders;
    std::unique_ptr<MarvoSqliteDatabase> db;
    std::shared_ptr<LegacyStore> legacy;
    InMemorySecureStore secure;
    CutPage cut;

    Upgrade() {
        Log::init();
        {
            auto old = AppDB::getInstance(folders.documents());
            writeEarlierRelease(*old);
        }
        cut.path = folders.documents() + QStringLiteral("/marvo_db.isar");
        cut.cut();
        openDatabase();
    }
    ~Upgrade() {
        if (db) runSync(db->close());
    }

    void openDatabase() {
        DatabaseOpenOptions options;
        options.path = folders.documents() + QStringLiteral("/marvo.sqlite");
        db = runSync(MarvoSqliteDatabase::open(true, options));
    }
    // One start: the legacy store opened anew and the import run.
    void start() {
        legacy = AppDB::getInstance(folders.documents());
        LegacyReferenceImport import(legacy, *db, secure);
        runSync(import.run());
        legacy.reset();
    }
    void restart() {
        runSync(db->close());
        db.reset();
        openDatabase();
        start();
    }

    int rows(const QString& label) {
        const auto& books = legacyReferenceBooks();
        const auto it = std::find_if(books.begin(), books.end(), [&](const auto& b) { return b.label == label; });
        EXPECT_NE(it, books.end()) << label.toStdString();
        const QString table = it->mainTable;
        return runSync(db->read([table](Sql& sql) {
            return int(std::get<qint64>(*sql.scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table))));
        }));
    }
    // The books whose guard is set, sorted.
    QStringList guarded() {
        const auto labels = runSync(db->read([](Sql& sql) { return SyncMetadataDao::readLegacyReferenceBooksCopied(sql); }));
        QStringList sorted(labels.begin(), labels.end());
        sorted.sort();
        return sorted;
    }
};

// The rows each book should hold after a full copy of the earlier release (the damaged brand left
// out).
const std::vector<std::pair<QString, int>> copiedRows = {
    {QStringLiteral("users"), 2},           {QStringLiteral("user permissions"), 1},
    {QStringLiteral("company payment types"), 2}, {QStringLiteral("company currencies"), 1},
    {QStringLiteral("cheques"), 1},         {QStringLiteral("loyalty programs"), 1},
    {QStringLiteral("product categories"), 2}, {QStringLiteral("brands"), 2},
    {QStringLiteral("suppliers"), 2},       {QStringLiteral("product characteristics"), 1},
    {QStringLiteral("measurement units"), 2},
};

QStringList allLabelsBut(const QString& left) {
    QStringList labels;
    for (const auto& [label, n] : copiedRows)
        if (label != left) labels << label;
    labels.sort();
    return labels;
}

}  // namespace

TEST(LegacyReferenceBooks, EachBookIsCopiedOnceIntoEmptyTablesAndAnUnreadableOneAgainAtTheNextStart) {
    struct Case {
        const char* name;
        bool settingsGuardSet;  // an earlier build of SQLite already copied favourites and settings
        bool synchronised;      // a synchronisation wrote users and units before this build ran
    };
    const Case cases[] = {
        {"fresh database", false, false},
        {"guard already set", true, false},
        {"database already synchronised", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Upgrade u;
        UserSnapshot fromServer;
        fromServer.id = QStringLiteral("user-from-server");
        MeasurementUnitSnapshot unitFromServer{QStringLiteral("box"), QStringLiteral("Box"), QStringLiteral("company-1"),
                                               QStringLiteral("box"), QStringLiteral("0"), false, false};
        if (c.settingsGuardSet) runSync(u.db->dao<SyncMetadataDao>().writeLegacyReferencesCopied(true));
        if (c.synchronised) {
            runSync(u.db->dao<UserDao>().putAll({fromServer}));
            runSync(u.db->dao<MeasurementUnitDao>().putAll({unitFromServer}));
        }
        const int unreadableLines = logged(LogLevel::error, QStringLiteral("the legacy user permissions could not be read and are not copied"));
        const int damagedLines = logged(LogLevel::warning, QStringLiteral("the IsarBrand record with key 77"));

        u.start();

        // Every readable book is in SQLite; the unreadable one has no rows and no guard.
        for (const auto& [label, n] : copiedRows) {
            SCOPED_TRACE(label.toStdString());
            const bool heldBefore = c.synchronised && (label == QLatin1String("users") || label == QLatin1String("measurement units"));
            if (label == unreadableBook) EXPECT_EQ(u.rows(label), 0);
            else if (heldBefore) EXPECT_EQ(u.rows(label), 1);  // the synchronised row alone
            else EXPECT_EQ(u.rows(label), n);
        }
        EXPECT_EQ(u.guarded(), allLabelsBut(unreadableBook));
        EXPECT_EQ(logged(LogLevel::error, QStringLiteral("the legacy user permissions could not be read and are not copied")),
                  unreadableLines + 1);
        EXPECT_EQ(logged(LogLevel::warning, QStringLiteral("the IsarBrand record with key 77")), damagedLines + 1);
        if (c.synchronised) {
            EXPECT_EQ(runSync(u.db->dao<UserDao>().getAll()), std::vector<UserSnapshot>{fromServer});
            EXPECT_EQ(runSync(u.db->dao<MeasurementUnitDao>().getAll()), std::vector<MeasurementUnitSnapshot>{unitFromServer});
        }
        // Favourites and settings came over only where the earlier build had not copied them.
        EXPECT_EQ(runSync(u.db->dao<CompanyBookmarkDao>().getAll()).size(), c.settingsGuardSet ? 0u : 1u);

        // The next start, with the file mended: the failed book comes over, nothing else is read
        // again (a brand removed in SQLite meanwhile stays removed).
        u.cut.mend();
        runSync(u.db->write(QStringList{QStringLiteral("brands")},
                            [](Sql& sql) { sql.exec(QStringLiteral("DELETE FROM brands WHERE id = 'brand-2'")); }));
        u.restart();
        EXPECT_EQ(u.rows(unreadableBook), 1);
        EXPECT_EQ(u.rows(QStringLiteral("brands")), 1);
        EXPECT_EQ(u.guarded(), allLabelsBut(QString()));
        EXPECT_EQ(logged(LogLevel::error, QStringLiteral("the legacy user permissions could not be read and are not copied")),
                  unreadableLines + 1);
    }
}

TEST(LegacyReferenceBooks, TheCopiedRowsCarryTheLegacyValuesWithTheirExceptions) {
    Upgrade u;
    u.cut.mend();
    u.start();

    // The password is in no row and nowhere in the SQLite file.
    runSync(u.db->close());
    u.db.reset();
    for (const QString& suffix : {QString(), QStringLiteral("-wal")}) {
        QFile f(u.folders.documents() + QStringLiteral("/marvo.sqlite") + suffix);
        if (!f.open(QIODevice::ReadOnly)) continue;
        EXPECT_FALSE(f.readAll().contains(password.toUtf8())) << suffix.toStdString();
    }
    u.openDatabase();

    EXPECT_EQ(runSync(u.db->dao<UserDao>().count()), 2);
    const auto user = runSync(u.db->dao<UserDao>().find(QStringLiteral("user-1")));
    ASSERT_TRUE(user);
    const IsarUser legacyUser = filled<IsarUser>(1);
    EXPECT_EQ(user->firstName, legacyUser.firstName);
    EXPECT_EQ(user->externalId, legacyUser.externalId);
    ASSERT_EQ(user->shops.size(), 2u);
    EXPECT_EQ(user->shops[0].shopId, legacyUser.shops->at(0).shopId);
    ASSERT_TRUE(user->shops[0].shop);
    EXPECT_EQ(user->shops[0].shop->name, legacyUser.shops->at(0).shop->name);

    // Three levels of the permission tree; the leaf has no children.
    const auto tree = runSync(u.db->dao<UserPermissionsDao>().get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->userId, QStringLiteral("user-1"));
    ASSERT_EQ(tree->sections.size(), 1u);
    ASSERT_EQ(tree->sections[0].permissions.size(), 1u);
    const auto& top = tree->sections[0].permissions[0];
    EXPECT_EQ(top.id, QStringLiteral("sale"));
    ASSERT_EQ(top.children.size(), 1u);
    ASSERT_EQ(top.children[0].children.size(), 1u);
    EXPECT_EQ(top.children[0].children[0].id, QStringLiteral("limit"));
    EXPECT_TRUE(top.children[0].children[0].description->startsWith(unreadableMark));
    EXPECT_TRUE(top.children[0].children[0].children.empty());

    const auto cheques = runSync(u.db->dao<ChequeDao>().getAll());
    ASSERT_EQ(cheques.size(), 1u);
    EXPECT_EQ(cheques[0].localLogoUrl, QStringLiteral("/home/cashier/logo.png"));
    EXPECT_EQ(cheques[0].chequeItems.size(), 2u);

    const auto withoutAncestors = runSync(u.db->dao<CatalogCategoryDao>().find(QStringLiteral("category-1")));
    const auto withAncestors = runSync(u.db->dao<CatalogCategoryDao>().find(QStringLiteral("category-2")));
    ASSERT_TRUE(withoutAncestors && withAncestors);
    EXPECT_TRUE(withoutAncestors->allParentIds.empty());
    EXPECT_EQ(withAncestors->allParentIds.size(), 3u);
}

}  // namespace legacy_reference_books_test
