/*
 * Checks widgets that wrap or replace the content of a screen. ScalingBox lays its content out at
 * a design width and runs it through a graphics view when the window is narrower, or keeps it as a
 * plain child otherwise; the tests cross that width both ways and check clicks, overlays and
 * pop-ups in each mode. The others cover the choice between local and web image paths, the empty
 * cart, and a loading layer that keeps clicks from the view beneath it.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QGraphicsProxyWidget>
#include <QGraphicsView>
#include <QPointer>
#include <QPushButton>

#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "shared/presentation/widgets/scaling_box.h"
#include "shared/presentation/widgets/state_views.h"

using namespace marvo;

TEST(ScalingBox, narrowWindowsScaleTheContentDown) {
    auto* content = new QPushButton("x");
    int clicks = 0;
    QObject::connect(content, &QPushButton::clicked, [&] { ++clicks; });
    ScalingBox box(content);
    // Half of the 1390 design width: the factor is 695 / 1390 = 0.5, and the content gets 400 /
    // 0.5 = 800 of height so that it fills the window once scaled.
    box.resize(695, 400);
    ASSERT_TRUE(showActive(box));
    EXPECT_DOUBLE_EQ(box.scaleFactor(), 0.5);
    ASSERT_NE(box.view(), nullptr);
    EXPECT_NE(content->graphicsProxyWidget(), nullptr);
    EXPECT_EQ(content->size(), QSize(1390, 800)) << "laid out at 1390 and the height scaled alike";

    // The point (300, 200) in the view maps to (600, 400) in the content, which is inside the 1390
    // by 800 button.
    QTest::mouseClick(box.view()->viewport(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(clicks, 1) << "the pointer lands on the scaled control";
}

TEST(ScalingBox, theDesignWidthAndWiderRunWithoutAProxy) {
    struct Case {
        const char* name;
        QSize window;
        bool scaled;
    };
    // The order is part of the test: one box goes through all the sizes, so the content moves into
    // the proxy and out of it several times. The design width itself counts as wide enough; 1366,
    // only 24 below it, is already scaled.
    const Case cases[] = {
        {"a 1366x768 till screen", {1366, 768}, true},
        {"exactly the design width", {1390, 700}, false},
        {"full HD", {1920, 1080}, false},
        {"narrow again", {1000, 600}, true},
        {"wide again", {1600, 900}, false},
    };
    auto* content = new QPushButton("x");
    int clicks = 0;
    QObject::connect(content, &QPushButton::clicked, [&] { ++clicks; });
    ScalingBox box(content);
    box.resize(1600, 900);
    ASSERT_TRUE(showActive(box));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        box.resize(c.window);
        // Lets the events caused by the resize run before the mode is read.
        QApplication::processEvents();
        EXPECT_EQ(box.view() != nullptr, c.scaled);
        EXPECT_EQ(content->graphicsProxyWidget() != nullptr, c.scaled);
        EXPECT_EQ(box.child(), content) << "the same content, never rebuilt";
        if (c.scaled) {
            EXPECT_EQ(content->width(), 1390);
        } else {
            EXPECT_DOUBLE_EQ(box.scaleFactor(), 1.0);
            // Content taken out of the proxy has to become the box's child again; otherwise it
            // would be left without a place in the window.
            EXPECT_EQ(content->parentWidget(), &box);
            EXPECT_EQ(content->geometry(), QRect(QPoint(0, 0), c.window)) << "fills the box as a plain child";
            EXPECT_TRUE(content->isVisible());
            // The counter is shared by all cases, so it starts from zero before each click.
            clicks = 0;
            QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(20, 20));
            EXPECT_EQ(clicks, 1);
        }
    }
}

TEST(ScalingBox, popupsAndOverlaysInsideFollowTheContent) {
    auto* content = new QWidget;
    auto* anchor = new QPushButton("menu", content);
    anchor->setGeometry(100, 100, 120, 44);
    // An overlay floats over the content as its child (flash bars, side sheets, busy layers).
    auto* overlay = new QLabel("overlay", content);
    ScalingBox box(content);
    // The wide case runs first, so the second pass also moves an overlay that already exists into
    // the proxy along with the content.
    for (const int width : {1600, 695}) {
        SCOPED_TRACE(width);
        box.resize(width, 400);
        ASSERT_TRUE(showActive(box));
        // Set in the content's own coordinates, so the same numbers serve scaled and unscaled
        // content.
        overlay->setGeometry(10, 10, 200, 40);
        overlay->raise();
        overlay->show();
        QApplication::processEvents();
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_EQ(overlay->parentWidget(), content) << "the overlay stays inside the content";

        // A pop-up opened from a control inside: shown, under its anchor, and closed by a click
        // outside, whether the content runs through the proxy or not.
        auto* popup = new QWidget(anchor, Qt::Popup);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        popup->resize(160, 80);
        // The anchor's bottom left corner, (0, 44) in its own coordinates, turned into a global
        // position.
        popup->move(anchor->mapToGlobal(QPoint(0, anchor->height())));
        // With WA_DeleteOnClose the pop-up deletes itself, so a plain pointer would dangle after
        // close(); this one turns null instead.
        QPointer<QWidget> guard = popup;
        popup->show();
        QApplication::processEvents();
        EXPECT_TRUE(popup->isVisible());
        // Of the two widths only 695 is below the limit, so the pop-up gets a proxy of its own
        // there and is a separate window at 1600.
        if (width < ScalingBox::minimumLayoutWidth) {
            EXPECT_NE(popup->graphicsProxyWidget(), nullptr) << "a pop-up of scaled content is scaled with it";
        } else {
            EXPECT_EQ(popup->graphicsProxyWidget(), nullptr);
            // (The offscreen platform may shift a window by its 2 px frame.)
            EXPECT_LE((popup->geometry().topLeft() - anchor->mapToGlobal(QPoint(0, anchor->height()))).manhattanLength(), 4)
                << "under its anchor, unscaled";
        }
        popup->close();
        // The deletion is carried out by the event loop after close(), so it is waited for. It
        // also ends this pop-up before the next width begins.
        ASSERT_TRUE(QTest::qWaitFor([&] { return guard.isNull(); }));
    }
}

TEST(ImagePaths, localOrWeb) {
    struct Case {
        const char* path;
        bool local;
    };
    // Only the absolute path counts as local. An empty path and a relative one such as
    // "images/p.png" do not, though neither is a web address.
    for (const auto& c : {Case{"", false}, Case{"https://cdn.example/p.png", false}, Case{"http://x/p.png", false},
                          Case{"/home/cashier/p.png", true}, Case{"images/p.png", false}})
        EXPECT_EQ(isLocalImagePath(QString::fromLatin1(c.path)), c.local) << c.path;
}

TEST(StateViews, emptyCartAndLoadingLayer) {
    EmptyCart withSubtitle("Корзина пуста", QStringLiteral("Отсканируйте товар"), true);
    EXPECT_NE(withSubtitle.findChild<QLabel*>("EmptyCartSubtitle"), nullptr);
    // Without a subtitle the label is not created at all, instead of being left empty.
    EmptyCart titleOnly("Корзина пуста", std::nullopt, false);
    EXPECT_EQ(titleOnly.findChild<QLabel*>("EmptyCartSubtitle"), nullptr);

    int clicks = 0;
    auto* button = new QPushButton("ok");
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    LoadingOverlayWidget overlay(button, true, 64);
    overlay.resize(200, 100);
    ASSERT_TRUE(showActive(overlay));
    // (100, 50) is the middle of the 200 by 100 overlay, where the button would be hit if the
    // layer let the pointer through. The hit may also be something drawn inside the layer, so its
    // descendants are accepted.
    QWidget* hit = overlay.childAt(100, 50);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == overlay.layer() || overlay.layer()->isAncestorOf(hit)) << "the busy layer takes the pointer";
    // QTest sends the click to the widget it is given, so it goes to whatever childAt found;
    // clicking the button directly would skip the layer and prove nothing.
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    overlay.setLoading(false);
    EXPECT_EQ(overlay.childAt(100, 50), button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "without the layer the view reacts again";
}
