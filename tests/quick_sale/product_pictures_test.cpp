#include <QBuffer>
#include <QDialog>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QImage>

#include "features/quick_sale/presentation/cart_line_sheet.h"
#include "features/quick_sale/presentation/cart_panel.h"
#include "features/quick_sale/presentation/favourites_panel.h"
#include "quick_sale_page_fixture.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "shared/presentation/widgets/image_preview.h"
#include "support/temp_folders.h"
#include "support/window_sizes.h"
#include "support/png_bytes.h"

namespace marvo::test::product_pictures_test {
namespace {

// The quick sale with two favourites, the first with a picture the back office serves.
struct PictureWorld {
    TempFolders folders;
    QHttpServer server;
    quint16 port = 0;
    QuickSalePageWorld t;
    QString address;
    PictureWorld() {
        server.route("/milk.png", [] { return QHttpServerResponse("image/png", pngBytes(16, 16, Qt::red)); });
        port = server.listen(QHostAddress::LocalHost, 0);
        address = QStringLiteral("http://127.0.0.1:%1/milk.png").arg(port);
        GroceryFavorite milk;
        milk.entityId = QStringLiteral("milk");
        milk.product = goods(QStringLiteral("milk"), 5);
        milk.product->image = address;
        GroceryFavorite bread;
        bread.entityId = QStringLiteral("bread");
        bread.product = goods(QStringLiteral("bread"), 5);
        t.w.favourites.stored = {milk, bread};
        t.w.favourites.server = t.w.favourites.stored;
        t.host.settings = t.w.settings.get();
        t.w.open();
        t.w.favouritesBloc->add(GroceryLoadFavouritesEvent{});
        t.open();
    }
    [[nodiscard]] QRect cell(int row) const {
        QListView& grid = *t.page->products()->grid();
        return grid.visualRect(grid.model()->index(row, 0));
    }
    void tap(QPoint at) {
        QTest::mouseClick(t.page->products()->grid()->viewport(), Qt::LeftButton, {}, at);
        t.settle();
    }
    // The preview open over the window, if any (a closed one is hidden until it is deleted).
    [[nodiscard]] ImagePreviewOverlay* preview() const {
        for (auto* o : t.window->findChildren<ImagePreviewOverlay*>())
            if (o->isVisible()) return o;
        return nullptr;
    }
};

// A tile draws its product's picture once read; a tap on the picture opens it large instead of
// selling, and the cart's keys wait while it is open; a tap elsewhere on the tile sells.
TEST(QuickSalePictures, aTilesPictureOpensLargeAndTheRestOfTheTileSells) {
    PictureWorld p;
    ASSERT_TRUE(waitUntil([&] {
        p.t.page->products()->grid()->viewport()->repaint();
        return p.t.page->products()->tileDelegate()->picture(p.address).has_value();
    }, 5000));
    EXPECT_EQ(p.t.page->products()->tileDelegate()->picture(p.address)->pixelColor(10, 10), QColor(Qt::red));

    p.tap(QuickSaleTileDelegate::imageRect(p.cell(0)).center());
    ASSERT_NE(p.preview(), nullptr);
    EXPECT_TRUE(p.t.w.active().items.empty()) << "the picture's tap sells nothing";
    EXPECT_TRUE(p.t.gate->isCovered());
    EXPECT_EQ(p.preview()->pagerText().isEmpty(), false);
    QTest::mouseClick(p.preview(), Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(waitUntil([&] {
        p.t.settle();
        return p.preview() == nullptr;
    }));
    EXPECT_FALSE(p.t.gate->isCovered());

    p.tap(p.cell(0).center() + QPoint(0, 30));
    ASSERT_EQ(p.t.w.active().items.size(), 1U);
    EXPECT_EQ(p.t.w.active().items[0].id, QStringLiteral("milk"));
    // A tile without a picture sells wherever it is tapped.
    p.tap(QuickSaleTileDelegate::imageRect(p.cell(1)).center());
    EXPECT_EQ(p.t.w.active().items.size(), 2U);
    EXPECT_EQ(p.preview(), nullptr);
}

// A cart line draws its product's picture once read; a tap on it shows it large and opens no line
// sheet, while a tap on the rest of the line, or on a line without a picture, opens the sheet.
TEST(QuickSalePictures, aCartLinesPictureOpensLargeAndTheRestOfTheLineOpensItsSheet) {
    PictureWorld p;
    p.tap(p.cell(0).center() + QPoint(0, 30));
    p.tap(p.cell(1).center() + QPoint(0, 30));
    ASSERT_EQ(p.t.w.active().items.size(), 2U);
    CartPanel& cart = *p.t.page->cart();
    QListView& lines = *cart.lineList();
    const auto rowOf = [&](const char* id) {
        for (int row = 0; row < cart.lines().rowCount(); ++row)
            if (cart.lines().at(row).lineId == QString::fromLatin1(id)) return lines.visualRect(lines.model()->index(row, 0));
        return QRect();
    };
    ASSERT_FALSE(rowOf("milk").isEmpty());
    ASSERT_TRUE(waitUntil([&] {
        lines.viewport()->repaint();
        return cart.lineDelegate()->pictures().picture(p.address).has_value();
    }, 5000));
    const auto sheetOpen = [&] {
        for (auto* d : dialogsOver(*p.t.window))
            if (d->isVisible() && d->findChild<CartLineSheet*>()) return true;
        return false;
    };
    const auto tapLine = [&](QPoint at) {
        QTest::mouseClick(lines.viewport(), Qt::LeftButton, {}, at);
        p.t.settle();
    };

    tapLine(CartLineDelegate::imageRect(rowOf("milk")).center());
    ASSERT_NE(p.preview(), nullptr);
    EXPECT_EQ(p.preview()->count(), 1);
    EXPECT_FALSE(sheetOpen()) << "the picture's tap opens no line sheet";
    EXPECT_TRUE(p.t.gate->isCovered()) << "the cart's keys wait behind the picture";
    p.preview()->dismiss();
    ASSERT_TRUE(waitUntil([&] {
        p.t.settle();
        return p.preview() == nullptr;
    }));

    tapLine(CartLineDelegate::imageRect(rowOf("bread")).center());
    EXPECT_EQ(p.preview(), nullptr);
    ASSERT_TRUE(waitUntil(sheetOpen)) << "a line without a picture opens wherever it is tapped";
    for (auto* d : dialogsOver(*p.t.window)) d->reject();
    p.t.settle();
    tapLine(rowOf("milk").center() + QPoint(rowOf("milk").width() / 4, 0));
    ASSERT_TRUE(waitUntil(sheetOpen));
    EXPECT_EQ(p.preview(), nullptr);
    for (auto* d : dialogsOver(*p.t.window)) d->reject();
    p.t.settle();
    EXPECT_EQ(p.t.w.active().items.size(), 2U);
}

// The line sheet shows the product's picture beside its name; a tap shows it large over the sheet.
TEST(QuickSalePictures, theLineSheetShowsThePictureAndOpensItLarge) {
    PictureWorld p;
    p.tap(p.cell(0).center() + QPoint(0, 30));
    p.t.w.lines->add(GrocerySelectLineEvent{QStringLiteral("milk")});
    p.t.settle();
    p.t.search().setFocus();
    p.t.press(Qt::Key_Return);
    CartLineSheet* sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (auto* d : dialogsOver(*p.t.window))
            if (auto* found = d->findChild<CartLineSheet*>()) sheet = found;
        return sheet != nullptr;
    }));
    CustomCachedNetworkImage* picture = sheet->picture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->size(), QSize(56, 56));
    ASSERT_TRUE(waitUntil([&] { return picture->shown() != CustomCachedNetworkImage::Shown::loading; }, 5000));
    EXPECT_EQ(picture->shown(), CustomCachedNetworkImage::Shown::image);
    QTest::mouseClick(picture, Qt::LeftButton);
    QPointer<ImagePreviewOverlay> large;
    ASSERT_TRUE(waitUntil([&] { return (large = sheet->window()->findChild<ImagePreviewOverlay*>()) != nullptr; }));
    EXPECT_EQ(large->geometry(), sheet->window()->rect()) << "over the whole of the sheet's window";
    EXPECT_EQ(large->count(), 1);
    QTest::keyClick(large, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !large || !large->isVisible(); }));
    for (auto* d : dialogsOver(*p.t.window)) d->reject();
    p.t.settle();
    EXPECT_EQ(p.t.w.active().items.size(), 1U) << "looking at the picture changed no line";
}

}  // namespace
}  // namespace marvo::test::product_pictures_test
