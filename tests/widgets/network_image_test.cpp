/*
 * Runs the cached network image widget against a small HTTP server inside the test process and a
 * temporary data folder. A view starts loading on construction and ends with either the picture or
 * the placeholder; the tests wait for that by turning the event loop, which also lets the server
 * answer. The hit counter and the files in the cache folder show where a picture came from.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QUrl>

#include "support/loop_gaps.h"
#include "support/qt_printers.h"
#include "support/temp_folders.h"
#include "widget_test_helpers.h"

#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "support/png_bytes.h"

using namespace marvo;
using Shown = CustomCachedNetworkImage::Shown;

namespace {
// True means only that loading ended within 5 seconds. The placeholder counts as settled too, so
// callers still check which of the two is shown.
bool settles(CustomCachedNetworkImage& view) {
    return view.shown() != Shown::loading || QTest::qWaitFor([&] { return view.shown() != Shown::loading; }, 5000);
}

class CachedImage : public ::testing::Test {
protected:
    void SetUp() override {
        server.route("/p.png", [this] {
            ++hits;
            return QHttpServerResponse("image/png", marvo::test::pngBytes(4, 4, Qt::red));
        });
        // Answers successfully with an image content type but bytes that do not decode, so the
        // failure comes from decoding and not from the request.
        server.route("/broken.png", [] { return QHttpServerResponse("image/png", QByteArray("not a picture")); });
        // Port 0 lets the system pick a free port. url() gives a usable address only after this
        // line.
        port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
    }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }

    // Declared before the server, so the folders are set up first and removed last.
    test::TempFolders folders;
    QHttpServer server;
    quint16 port = 0;
    int hits = 0;
};
}  // namespace

TEST_F(CachedImage, downloadsOnceAndReusesTheDiskCopy) {
    CustomCachedNetworkImage first({.path = url("/p.png"), .height = 40, .width = 40, .iconSize = 24});
    EXPECT_EQ(first.shown(), Shown::loading);
    ASSERT_TRUE(settles(first));
    EXPECT_EQ(first.shown(), Shown::image);
    EXPECT_EQ(first.image().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_TRUE(QFile::exists(ImageCache::fileFor(url("/p.png"))));
    EXPECT_TRUE(ImageCache::fileFor(url("/p.png")).startsWith(folders.appData()));

    CustomCachedNetworkImage second({.path = url("/p.png")});
    ASSERT_TRUE(settles(second));
    EXPECT_EQ(second.shown(), Shown::image);
    // hits is raised by the /p.png route alone, so a second download would make it 2.
    EXPECT_EQ(hits, 1) << "the second view read the disk copy";
}

TEST_F(CachedImage, failuresShowThePlaceholder) {
    // The paths fail for different reasons: no such route, bytes that are no picture, a scheme
    // other than HTTP, a disk path not marked as local, and no path.
    for (const QString& path : {url("/missing.png"), url("/broken.png"), QStringLiteral("ftp://127.0.0.1/p.png"),
                                QStringLiteral("/no/such/file.png"), QString()}) {
        CustomCachedNetworkImage view({.path = path});
        ASSERT_TRUE(settles(view)) << path.toStdString();
        EXPECT_EQ(view.shown(), Shown::placeholder) << path.toStdString();
        EXPECT_FALSE(view.image().isNull()) << "the placeholder picture is shipped";
    }
}

// A photo of 5600x5600 (near the largest the image reader takes) kept on disk: the window's thread goes on turning while it decodes (a timer
// on it keeps firing), and the box keeps a thumbnail of it.
TEST_F(CachedImage, aLargePhotoDecodesOffTheWindowsThread) {
    // No route serves this address, so the picture can come only from the file placed in the cache
    // below.
    const QString address = url("/large.png");
    {
        // At 4 bytes a pixel this image takes 5600 x 5600 x 4 = 125,440,000 bytes. The inner block
        // releases it before the view is built.
        QImage large(5600, 5600, QImage::Format_RGB32);
        large.fill(Qt::green);
        ASSERT_TRUE(QDir().mkpath(ImageCache::folder()));
        ASSERT_TRUE(large.save(ImageCache::fileFor(address), "PNG"));
    }
    // Started before the view, so time spent in its constructor is measured as well.
    marvo::test::LoopGaps gaps;
    CustomCachedNetworkImage view({.path = address, .height = 40, .width = 40});
    // Waits up to 30 seconds instead of the 5 in settles(), as decoding this picture can be slow.
    ASSERT_TRUE(view.shown() != Shown::loading || QTest::qWaitFor([&] { return view.shown() != Shown::loading; }, 30000));
    const qint64 longest = gaps.stop();
    EXPECT_EQ(view.shown(), Shown::image);
    EXPECT_EQ(view.image().pixelColor(0, 0), QColor(Qt::green));
    // The box is 40 wide, so the kept picture may be at most twice that.
    EXPECT_LE(view.image().width(), 80) << "a thumbnail, not the whole photo";
    EXPECT_EQ(hits, 0) << "read from the disk copy";
    // Generous: the worker's decode takes several times this on a loaded machine.
    EXPECT_LT(longest, 250) << "the window's thread waited " << longest << " ms";
}

TEST_F(CachedImage, localFilesAndTaps) {
    const QString file = folders.root() + QStringLiteral("/local.png");
    QImage blue(4, 4, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    ASSERT_TRUE(blue.save(file));
    int taps = 0;
    CustomCachedNetworkImage local({.path = file, .onTap = [&] { ++taps; }, .localFile = true});
    ASSERT_TRUE(settles(local));
    EXPECT_EQ(local.shown(), Shown::image);
    // The same path given as an address (the back office's text) is never read from the disk.
    CustomCachedNetworkImage given({.path = file});
    // Read without waiting: a bare disk path is turned down during construction, before any
    // loading begins.
    EXPECT_EQ(given.shown(), Shown::placeholder);
    CustomCachedNetworkImage asUrl({.path = QUrl::fromLocalFile(file).toString()});
    EXPECT_TRUE(settles(asUrl));
    EXPECT_EQ(asUrl.shown(), Shown::placeholder);
    ASSERT_TRUE(showActive(local));
    QTest::mouseClick(&local, Qt::LeftButton);
    EXPECT_EQ(taps, 1);

    CustomCachedNetworkImage empty({.path = QString(), .onTap = [&] { ++taps; }});
    ASSERT_TRUE(showActive(empty));
    QTest::mouseClick(&empty, Qt::LeftButton);
    // The count is still 1 from the tap on the local picture, although this view has an onTap too.
    EXPECT_EQ(taps, 1) << "an empty path ignores taps";
}
