/*
 * Tests the readers that load products, orders and customers from local JSON files under a base
 * folder. A test writes files into a temporary base, builds a data source from two callbacks
 * (current company and base folder), and pulls batches from its reader with next(). In these tests
 * a batch corresponds to one file, a disengaged result marks a normal end, and failures arrive as
 * exceptions. The expectations cover file order, filtering by company, error texts, the state
 * after a failure, and links.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <functional>

#include "features/sync_engine/inbound_sync/data/cache/local_seed_caches.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "support/run_sync.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::test;

namespace {

// Seed folders below a base of their own (the program's application-data folder in the product).
struct SeedFolder {
    TempFolders folders;
    // Matches the company_id of the rows that should be kept. It is read through a callback, so a
    // test can change it before asking for a reader.
    QString company = QStringLiteral("c-1");
    QString base() const { return folders.appData(); }
    // Creates the folder as a side effect. A test that needs the folder to be absent, or to be a
    // link, must not call this for that kind first.
    QString dir(const char* kind) const {
        const QString path = base() + QStringLiteral("/marvo/") + QString::fromLatin1(kind);
        QDir().mkpath(path);
        return path;
    }
    // ASSERT_TRUE leaves just this helper, not the calling test. The file is closed when f goes
    // out of scope, so the bytes are on disk before a reader looks for them.
    void write(const char* kind, const QString& name, const QByteArray& bytes) const {
        QFile f(dir(kind) + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Both callbacks capture this, so the SeedFolder must outlive the data source and whatever
    // still calls them.
    LocalProductCacheDataSource products() const {
        return LocalProductCacheDataSource([this] { return company; }, [this] { return base(); });
    }
};

// Keeps batch boundaries: two files with one row each give {{"p-a"}, {"p-b"}}, not one flat list.
// An empty batch would stay as an empty inner list, and an exception from next() passes through to
// the test.
template <class Reader>
auto drain(Reader& reader) {
    std::vector<std::vector<QString>> ids;
    while (true) {
        auto batch = runSync(reader.next());
        if (!batch) break;
        std::vector<QString> these;
        for (const auto& e : *batch) these.push_back(*e.id);
        ids.push_back(these);
    }
    return ids;
}

// Returns an empty string when nothing is thrown, so comparing with a non-empty text also proves
// that f failed.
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

TEST(LocalSeedCache, readsJsonFilesInPathOrderAndKeepsOnlyTheCompanysRows) {
    SeedFolder seed;
    // Written before A.JSON yet expected after it, so creation order does not decide. The two
    // files also cover both accepted shapes, an object with a products member and a bare list.
    seed.write("product-cache", "b.json", R"({"products": [{"id": "p-b", "company_id": "c-1"}]})");
    seed.write("product-cache", "A.JSON",
               R"([{"id": "p-a", "company_id": "c-1"}, {"id": "p-other", "company_id": "c-2"}])");
    // Would fail to parse if it were read, so a clean result shows that the extension filters it
    // out.
    seed.write("product-cache", "notes.txt", "not json at all");
    auto reader = seed.products().readProducts();
    EXPECT_EQ(drain(reader), (std::vector<std::vector<QString>>{{"p-a"}, {"p-b"}}));
}

TEST(LocalSeedCache, filesWithOnlyOtherCompaniesGiveEmptyBatchesThenTheNoRowsError) {
    SeedFolder seed;
    seed.write("product-cache", "a.json", R"([{"id": "p-1", "company_id": "c-2"}])");
    auto reader = seed.products().readProducts();
    auto first = runSync(reader.next());
    ASSERT_TRUE(first.has_value());
    // The batch is present but empty: a caller must not take an empty batch for the end of the
    // data. The missing rows are reported by the following call, once the files are used up.
    EXPECT_TRUE(first->empty());
    EXPECT_EQ(errorOf([&] { runSync(reader.next()); }),
              QStringLiteral("Local product cache has no products for the current company"));
}

// Every failure ends the reading after the batches of the files before it; asking again gives
// the same error, never the rows of a later file.
TEST(LocalSeedCache, aBadFileEndsTheReadingAfterTheEarlierBatches) {
    struct Case {
        const char* name;
        QByteArray bad;
        QString error;
    };
    const Case cases[] = {
        {"row without id", R"([{"company_id": "c-1"}])", "Product cache record has no id"},
        {"row with an empty id", R"([{"id": "", "company_id": "c-1"}])", "Product cache record has no id"},
        {"object without the member", R"({"items": []})", "Invalid local product cache"},
        {"member that is not a list", R"({"products": {"id": "p"}})", "Invalid local product cache"},
        {"row that is not an object", R"([1])", "Invalid product cache record"},
        {"broken json", R"([{"id": )", "Invalid local product cache"},
        {"not utf-8", "[\"\xff\xfe\"]", "Invalid local product cache"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SeedFolder seed;
        seed.write("product-cache", "1.json", R"([{"id": "p-1", "company_id": "c-1"}])");
        seed.write("product-cache", "2.json", c.bad);
        // A valid file after the bad one: if the reader skipped failures, p-3 would turn up in a
        // later batch.
        seed.write("product-cache", "3.json", R"([{"id": "p-3", "company_id": "c-1"}])");
        auto reader = seed.products().readProducts();
        auto first = runSync(reader.next());
        ASSERT_TRUE(first && first->size() == 1u);
        try {
            runSync(reader.next());
            ADD_FAILURE() << "no error";
        } catch (const FormatException& e) {
            EXPECT_EQ(e.message(), c.error);
            // A missing source becomes an empty string, which fails this check instead of
            // throwing.
            EXPECT_TRUE(e.source().value_or(QString()).endsWith(QStringLiteral("2.json")));
        }
        EXPECT_EQ(errorOf([&] { runSync(reader.next()); }), c.error);
    }
}

TEST(LocalSeedCache, eachKindHasItsFolderMemberAndTexts) {
    SeedFolder seed;
    // Well-formed JSON without the orders member, so the error must carry the order wording rather
    // than the product one.
    seed.write("order-cache", "o.json", R"({"items": []})");
    seed.write("customer-cache", "c.json", R"({"customers": [{"id": "k-1", "company_id": "c-1"}]})");
    LocalOrderCacheDataSource orders([&] { return seed.company; }, [&] { return seed.base(); });
    LocalCustomerCacheDataSource customers([&] { return seed.company; }, [&] { return seed.base(); });
    auto orderReader = orders.readOrders();
    EXPECT_EQ(errorOf([&] { runSync(orderReader.next()); }), QStringLiteral("Invalid local order cache"));
    auto customerReader = customers.readCustomers();
    EXPECT_EQ(drain(customerReader), (std::vector<std::vector<QString>>{{"k-1"}}));
}

TEST(LocalSeedCache, withoutACompanyNothingIsLookedAt) {
    SeedFolder seed;
    seed.company.clear();
    // The error comes from readProducts() itself, before next() is called, unlike the folder and
    // file errors.
    EXPECT_EQ(errorOf([&] { (void)seed.products().readProducts(); }),
              QStringLiteral("Cannot read product cache without a company"));
}

TEST(LocalSeedCache, aMissingFolderOrOneWithoutJsonFilesIsAFileSystemError) {
    SeedFolder seed;
    // Nothing has been written yet, so the folder does not exist. Creating the reader still
    // succeeds; the failure appears at the first next().
    auto missing = seed.products().readProducts();
    EXPECT_THROW(runSync(missing.next()), LocalCacheFileSystemException);
    seed.write("product-cache", "readme.txt", "x");
    auto empty = seed.products().readProducts();
    EXPECT_TRUE(errorOf([&] { runSync(empty.next()); }).startsWith(QStringLiteral("No local product cache JSON files")));
}

// Only files that really lie in the program's own folder count: a link planted there could make
// the program import any file of the machine.
TEST(LocalSeedCache, linksAreNotFollowed) {
    SeedFolder seed;
    const QString outside = seed.folders.documents() + QStringLiteral("/planted.json");
    {
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The row is valid and belongs to the current company, so being reached through a link is
        // the one reason left to leave it out.
        f.write(R"([{"id": "p-planted", "company_id": "c-1"}])");
    }
    seed.write("product-cache", "real.json", R"([{"id": "p-real", "company_id": "c-1"}])");
    ASSERT_TRUE(QFile::link(outside, seed.dir("product-cache") + QStringLiteral("/link.json")));
    auto reader = seed.products().readProducts();
    EXPECT_EQ(drain(reader), (std::vector<std::vector<QString>>{{"p-real"}}));

    // The folder itself a link to another folder: refused as a whole.
    const QString elsewhere = seed.folders.documents() + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // A regular file inside the target folder, so the refusal below is due to the folder being a
    // link and not to its content.
    QFile::copy(outside, elsewhere + QStringLiteral("/x.json"));
    // Creates just the parent. Calling dir("order-cache") would make a real folder under the name
    // the link needs.
    QDir().mkpath(seed.base() + QStringLiteral("/marvo"));
    ASSERT_TRUE(QFile::link(elsewhere, seed.base() + QStringLiteral("/marvo/order-cache")));
    LocalOrderCacheDataSource orders([&] { return seed.company; }, [&] { return seed.base(); });
    auto orderReader = orders.readOrders();
    EXPECT_THROW(runSync(orderReader.next()), LocalCacheFileSystemException);
}
