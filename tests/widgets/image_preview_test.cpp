/*
 * Opens the full-window picture preview over a real window and drives it by mouse and keyboard,
 * while a local HTTP server serves two solid-coloured PNGs. A detached coroutine waits for the
 * preview the way a screen would and sets a shared flag when that wait ends, which is how the
 * tests tell a closed preview from an open one. Loading and closing go through the event loop, so
 * the tests poll for them with a time limit instead of checking at once.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "shared/presentation/widgets/image_preview.h"
#include "support/temp_folders.h"
#include "widget_test_helpers.h"
#include "support/png_bytes.h"

namespace marvo::test::image_preview_test {
namespace {

using Shown = CustomCachedNetworkImage::Shown;

// Waits for the preview as a caller does, then marks it closed.
QCoro::Task<> previewThenMark(QWidget* over, QStringList images, std::shared_ptr<bool> done) {
    auto shown = showProductImagePreview(over, std::move(images));
    co_await std::move(shown);
    *done = true;
}

class ImagePreview : public ::testing::Test {
protected:
    void SetUp() override {
        Localization::initialize(QStringLiteral("en"));
        server.route("/red.png", [] { return QHttpServerResponse("image/png", pngBytes(8, 8, Qt::red)); });
        server.route("/green.png", [] { return QHttpServerResponse("image/png", pngBytes(8, 8, Qt::green)); });
        // Port 0 asks the system for a free port, so parallel runs do not collide; listen answers
        // 0 when it fails, and the next check then stops the test early.
        port = server.listen(QHostAddress::LocalHost, 0);
        ASSERT_NE(port, 0);
        window.resize(1366, 768);
        ASSERT_TRUE(showActive(window));
    }
    // The language is shared by the whole program, so the one set here is what later tests start
    // with.
    void TearDown() override { Localization::initialize(QStringLiteral("ru")); }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path); }
    // Opens the preview as a caller does and answers whether its wait has ended.
    ImagePreviewOverlay* open(QStringList images) {
        // A QCoro task runs at once up to its first suspension, so the overlay already exists when
        // findChild looks for it on the next line. The coroutine holds its own copy of the shared
        // pointer and can still set the flag after the fixture is gone.
        startDetached(previewThenMark(&window, std::move(images), closed), QStringLiteral("test: preview"));
        return window.findChild<ImagePreviewOverlay*>();
    }
    static QList<int> widthsOf(const ImagePreviewOverlay& o) {
        QList<int> out;
        for (auto* t : o.thumbnails()) out << t->width();
        return out;
    }

    TempFolders folders;
    QHttpServer server;
    quint16 port = 0;
    QWidget window;
    std::shared_ptr<bool> closed = std::make_shared<bool>(false);
};

TEST_F(ImagePreview, oneImageCoversTheWindowAndBackAndNextStayOnIt) {
    ImagePreviewOverlay* o = open({url("/red.png")});
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->geometry(), window.rect());
    EXPECT_EQ(o->pagerText(), QStringLiteral("1 of 1"));
    EXPECT_EQ(o->side(), ImagePreviewOverlay::kImageSide);
    // Leaving the loading state may also mean a failure, so the next line checks the outcome.
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->image()->shown() != Shown::loading; }, 5000));
    EXPECT_EQ(o->image()->shown(), Shown::image);
    QTest::mouseClick(o->nextButton(), Qt::LeftButton);
    QTest::mouseClick(o->backButton(), Qt::LeftButton);
    EXPECT_EQ(o->current(), 0);
    EXPECT_EQ(widthsOf(*o), (QList<int>{ImagePreviewOverlay::kThumbCurrent}));
    EXPECT_FALSE(*closed) << "the preview's own buttons keep it open";
    // A tap on the backdrop closes it and ends the caller's wait.
    QTest::mouseClick(o, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(QTest::qWaitFor([&] { return *closed; }, 2000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.findChild<ImagePreviewOverlay*>() == nullptr; }, 2000));
}

TEST_F(ImagePreview, backNextAndThumbnailsChooseThePicture) {
    ImagePreviewOverlay* o = open({url("/red.png"), url("/green.png"), QStringLiteral("/etc/passwd")});
    ASSERT_NE(o, nullptr);
    QTest::mouseClick(o->nextButton(), Qt::LeftButton);
    EXPECT_EQ(o->pagerText(), QStringLiteral("2 of 3"));
    // The current thumbnail is 48 wide and the others 24, so the widths also show which one is
    // marked: here the second, index 1.
    EXPECT_EQ(widthsOf(*o), (QList<int>{24, 48, 24}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return o->image()->shown() != Shown::loading; }, 5000));
    EXPECT_EQ(o->image()->image().pixelColor(0, 0), QColor(Qt::green));
    QTest::mouseClick(o->thumbnails()[2], Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return o->current() == 2; }, 2000));
    EXPECT_EQ(o->image()->shown(), Shown::placeholder) << "a path from the back office is never read from the disk";
    QTest::mouseClick(o->nextButton(), Qt::LeftButton);
    EXPECT_EQ(o->current(), 2) << "next stops at the last";
    QTest::keyClick(o, Qt::Key_Left);
    EXPECT_EQ(o->current(), 1);
    QTest::keyClick(o, Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *closed; }, 2000));
}

// A window smaller than the picture's room gets a smaller picture; a window that goes ends the
// caller's wait.
TEST_F(ImagePreview, aSmallWindowGetsASmallerPictureAndAWindowGoneEndsTheWait) {
    auto small = std::make_unique<QWidget>();
    small->resize(700, 420);
    ASSERT_TRUE(showActive(*small));
    startDetached(previewThenMark(small.get(), QStringList{QStringLiteral("http://127.0.0.1:9/none.png")}, closed),
                  QStringLiteral("test: preview"));
    auto* o = small->findChild<ImagePreviewOverlay*>();
    ASSERT_NE(o, nullptr);
    EXPECT_LT(o->side(), ImagePreviewOverlay::kImageSide);
    // The window is 420 high, so keeping 160 free leaves a side of at most 260.
    EXPECT_LE(o->side() + 160, small->height());
    // Destroying the window takes its child overlay along; the flag is set only if that also
    // resumes the waiting coroutine.
    small.reset();
    EXPECT_TRUE(QTest::qWaitFor([&] { return *closed; }, 2000));
}

}  // namespace
}  // namespace marvo::test::image_preview_test
