#include <gtest/gtest.h>

#include <QLabel>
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
    box.resize(695, 400);
    ASSERT_TRUE(showActive(box));
    EXPECT_DOUBLE_EQ(box.scaleFactor(), 0.5);
    EXPECT_EQ(content->size(), QSize(1390, 800)) << "laid out at 1390 and the height scaled alike";

    QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, QPoint(300, 200));
    EXPECT_EQ(clicks, 1) << "the pointer lands on the scaled control";

    box.resize(1390, 700);
    QApplication::processEvents();
    EXPECT_DOUBLE_EQ(box.scaleFactor(), 1.0) << "1390 itself is not scaled";
    EXPECT_EQ(content->size(), QSize(1390, 700));
}

TEST(ImagePaths, localOrWeb) {
    struct Case {
        const char* path;
        bool local;
    };
    for (const auto& c : {Case{"", false}, Case{"https://cdn.example/p.png", false}, Case{"http://x/p.png", false},
                          Case{"/home/cashier/p.png", true}, Case{"images/p.png", false}})
        EXPECT_EQ(isLocalImagePath(QString::fromLatin1(c.path)), c.local) << c.path;
}

TEST(StateViews, emptyCartAndLoadingLayer) {
    EmptyCart withSubtitle("Корзина пуста", QStringLiteral("Отсканируйте товар"), true);
    EXPECT_NE(withSubtitle.findChild<QLabel*>("EmptyCartSubtitle"), nullptr);
    EmptyCart titleOnly("Корзина пуста", std::nullopt, false);
    EXPECT_EQ(titleOnly.findChild<QLabel*>("EmptyCartSubtitle"), nullptr);

    int clicks = 0;
    auto* button = new QPushButton("ok");
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    LoadingOverlayWidget overlay(button, true, 64);
    overlay.resize(200, 100);
    ASSERT_TRUE(showActive(overlay));
    QWidget* hit = overlay.childAt(100, 50);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == overlay.layer() || overlay.layer()->isAncestorOf(hit)) << "the busy layer takes the pointer";
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    overlay.setLoading(false);
    EXPECT_EQ(overlay.childAt(100, 50), button);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1) << "without the layer the view reacts again";
}
