/*
 * Checks how a logo file becomes the bytes a receipt uses: first the resizing function alone, then
 * the loader that adds a cache around the work. The loader's preparation counter tells whether a
 * load did the work again or reused a result. Loads are coroutines, which the tests drive to their
 * end with runSync.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include "features/printing/data/receipt_logo_loader.h"
#include "support/run_sync.h"
#include "support/png_bytes.h"

using namespace marvo;
using marvo::test::runSync;

namespace {

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

TEST(ReceiptLogo, longSideIsHeldAt1200) {
    struct Case {
        int width, height;
        QSize expected;
        bool sameBytes;
    };
    // 2400x600 is halved to 1200x300. 1200x1200 is already at the limit and must come back byte
    // for byte. For 3000x1 the factor 0.4 would take the height below one pixel, so it is held at
    // 1.
    const Case cases[] = {
        {2400, 600, {1200, 300}, false},
        {1200, 1200, {1200, 1200}, true},
        {3000, 1, {1200, 1}, false},
    };
    for (const Case& c : cases) {
        const QByteArray file = marvo::test::pngBytes(c.width, c.height, Qt::red);
        const std::optional<QByteArray> prepared = prepareReceiptLogo(file, 1200);
        ASSERT_TRUE(prepared.has_value());
        EXPECT_EQ(QImage::fromData(*prepared).size(), c.expected) << c.width << "x" << c.height;
        EXPECT_EQ(*prepared == file, c.sameBytes) << c.width << "x" << c.height;
    }
    EXPECT_FALSE(prepareReceiptLogo("not an image", 1200).has_value());
}

// A logo replaced by another file of exactly the same size is a new logo.
TEST(ReceiptLogo, aReplacedLogoOfTheSameSizeIsPreparedAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.bmp"));
    QImage red(40, 20, QImage::Format_RGB32), blue(40, 20, QImage::Format_RGB32);
    red.fill(Qt::red);
    blue.fill(Qt::blue);
    ASSERT_TRUE(red.save(path, "BMP"));
    ReceiptLogoLoader loader;
    const auto first = runSync(loader.load(path));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(QImage::fromData(*first).pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(runSync(loader.load(path)), first) << "the same file again comes from the cache";
    EXPECT_EQ(loader.preparations(), 1);

    const qint64 size = QFileInfo(path).size();
    ASSERT_TRUE(blue.save(path, "BMP"));
    // Equal file sizes are the premise of this test: if they differed, a loader that compared
    // sizes alone would pass too.
    ASSERT_EQ(QFileInfo(path).size(), size);
    const auto second = runSync(loader.load(path));
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(QImage::fromData(*second).pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(loader.preparations(), 2);
}

TEST(ReceiptLogo, missingOrBrokenFilesGiveNoLogo) {
    QTemporaryDir dir;
    ReceiptLogoLoader loader;
    // No path, an empty path, a missing file and an undecodable one all end in an empty optional.
    EXPECT_FALSE(runSync(loader.load(std::nullopt)).has_value());
    EXPECT_FALSE(runSync(loader.load(QString())).has_value());
    EXPECT_FALSE(runSync(loader.load(dir.filePath(QStringLiteral("none.png")))).has_value());
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    writeFile(broken, "garbage");
    EXPECT_FALSE(runSync(loader.load(broken)).has_value());
}

TEST(ReceiptLogo, concurrentLoadsShareOnePreparation) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("logo.png"));
    writeFile(path, marvo::test::pngBytes(2000, 500, Qt::green));
    ReceiptLogoLoader loader;
    std::optional<QByteArray> a, b;
    // The coroutine reaches its captures through this closure, so the closure is a named local
    // that lives until runSync returns. Both loads are started before the first is awaited, since
    // a QCoro task runs from the call on.
    auto both = [&]() -> QCoro::Task<> {
        auto first = loader.load(path);
        auto second = loader.load(path);
        a = co_await first;
        b = co_await second;
    };
    runSync(both());
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(a, b);
    EXPECT_EQ(loader.preparations(), 1);
}

}  // namespace
