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
#include "legacy_fixture.h"
#include "legacy_test_support.h"
#include "support/temp_folders.h"
#include "support/source_tree.h"

using namespace marvo;
using namespace marvo::legacy;
using namespace marvo::test;

namespace {

const QString fixtureDir = marvo::test::sourceDir() + QStringLiteral("/tests/fixtures/legacy");

// Writes the store file and its dump anew, every collection (legacy_fixture.h).
void writeFixture(const QString& dir) {
    QFile::remove(QDir(dir).filePath(QStringLiteral("marvo_db.isar")));
    auto store = LegacyStore::open(dir, legacyCollections());
    Json dump = Json::object();
    writeCatalogueAndCustomerFixture(*store, dump);
    writeCompanyAndOrderFixture(*store, dump);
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
    const int collections = checkCatalogueAndCustomerFixture(*store, dump) + checkCompanyAndOrderFixture(*store, dump);
    EXPECT_EQ(collections, 22);
}

}  // namespace
