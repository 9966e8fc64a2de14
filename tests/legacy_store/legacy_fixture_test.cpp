// The first form of the store file stays readable: a file written by this form is checked in with a
// JSON dump of its objects, and every later build must read the same objects from it.
//
// To write the fixture again (only when the first form itself was wrong), run
//   LEGACY_WRITE_FIXTURE=tests/fixtures/legacy build/test/tests/tests_legacy_store --gtest_filter='LegacyFixture.*'

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/record/json_codec.h"
#include "database/legacy/legacy_store.h"
#include "database/legacy/types/catalogue_types.h"
#include "database/legacy/types/company_types.h"
#include "database/legacy/types/customer_types.h"
#include "database/legacy/types/legacy_collections.h"
#include "database/legacy/types/order_types.h"
#include "legacy_test_support.h"
#include "support/temp_folders.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace {

using Collections = std::tuple<IsarProduct, IsarOrder, IsarCustomer, IsarShop, IsarCompanyPaymentType, IsarUser, IsarUserPermissions,
                               IsarCompany, IsarCompanyBookmark, IsarCompanyCurrency, IsarCheque, IsarLoyaltyProgram, IsarGiftCards,
                               IsarCashbox, IsarClientDebt, IsarProductCharacteristic, IsarSupplier, IsarBrand, IsarProductCategory,
                               IsarProductSku, IsarMeasurementUnit, IsarApplication>;

template <class F>
void forEachCollection(F&& f) {
    std::apply([&](auto... t) { (f(t), ...); }, Collections{});
}

const QString fixtureDir = QStringLiteral(MARVO_SOURCE_DIR "/tests/fixtures/legacy");

// Objects of each collection: one filled whole, one with every field as constructed, and for the
// gift cards one keyed by a number.
void writeFixture(const QString& dir) {
    QFile::remove(QDir(dir).filePath(QStringLiteral("marvo_db.isar")));
    auto store = LegacyStore::open(dir, legacyCollections());
    Json dump = Json::object();
    forEachCollection([&](auto sample) {
        using T = decltype(sample);
        std::vector<T> objects{filled<T>(1), T{}};
        if constexpr (std::is_same_v<T, IsarGiftCards>) objects[1].id = 12345;
        store->putAll(objects);
        Json list = Json::array();
        for (const auto& [key, object] : store->findAll<T>().objects) list.push_back(Json{{"key", key}, {"object", recordToJson(object)}});
        dump[Fields<T>::name] = std::move(list);
    });
    store.reset();
    QFile out(QDir(dir).filePath(QStringLiteral("marvo_db.v1.json")));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(QByteArray::fromStdString(dump.dump(1)));
    out.close();
    QFile::remove(QDir(dir).filePath(QStringLiteral("marvo_db.v1.isar")));
    ASSERT_TRUE(QFile::rename(QDir(dir).filePath(QStringLiteral("marvo_db.isar")), QDir(dir).filePath(QStringLiteral("marvo_db.v1.isar"))));
}

TEST(LegacyFixture, TheFirstFileFormReadsAsItsDump) {
    if (const char* dir = std::getenv("LEGACY_WRITE_FIXTURE")) writeFixture(QString::fromUtf8(dir));

    TempFolders folders;
    const QString dir = folders.documents();
    ASSERT_TRUE(QFile::copy(QDir(fixtureDir).filePath(QStringLiteral("marvo_db.v1.isar")), QDir(dir).filePath(QStringLiteral("marvo_db.isar"))));
    QFile::setPermissions(QDir(dir).filePath(QStringLiteral("marvo_db.isar")), QFile::ReadOwner | QFile::WriteOwner);
    QFile dumpFile(QDir(fixtureDir).filePath(QStringLiteral("marvo_db.v1.json")));
    ASSERT_TRUE(dumpFile.open(QIODevice::ReadOnly));
    const Json dump = Json::parse(dumpFile.readAll().toStdString());

    auto store = LegacyStore::open(dir, legacyCollections());
    int collections = 0;
    forEachCollection([&](auto sample) {
        using T = decltype(sample);
        const auto page = store->findAll<T>();
        EXPECT_TRUE(page.errors.empty()) << Fields<T>::name;
        const Json& expected = dump.at(Fields<T>::name);
        ASSERT_EQ(page.objects.size(), expected.size()) << Fields<T>::name;
        for (std::size_t i = 0; i < page.objects.size(); ++i) {
            EXPECT_EQ(page.objects[i].first, expected[i].at("key").template get<qint64>()) << Fields<T>::name;
            EXPECT_EQ(recordToJson(page.objects[i].second), expected[i].at("object")) << Fields<T>::name;
            EXPECT_EQ(page.objects[i].second, recordFromJson<T>(expected[i].at("object"))) << Fields<T>::name;
        }
        ++collections;
    });
    EXPECT_EQ(collections, 22);
}

}  // namespace
