#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScrollArea>
#include <QSet>

#include <functional>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "support/readable_text.h"
#include "shared/presentation/pages/controls_gallery_page.h"
#include "support/source_tree.h"

using namespace marvo;

// Renders the gallery offscreen in ru and en and checks that every text fits. With
// MARVO_UPDATE_SCREENS=1 the pictures replace the reviewed ones under docs/screens/.
TEST(ControlsGallery, everyControlsTextFitsInRuAndEn) {
    AppStyle::install(*qApp);
    EXPECT_EQ(QFont(AppStyle::baseFamily()).family(), AppStyle::baseFamily());
    EXPECT_TRUE(AppStyle::baseFamily().startsWith("Inter")) << "the shipped face is loaded";
    const bool update = qEnvironmentVariable("MARVO_UPDATE_SCREENS") == QLatin1String("1");
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(locale.toStdString());
        Localization::initialize(locale);
        ControlsGalleryPage page;
        page.resize(1390, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        const QPixmap shot = page.grab();
        ASSERT_FALSE(shot.isNull());
        EXPECT_EQ(shot.width(), 1390) << "every control fits the design width";
        const QStringList problems = test::readabilityProblems(page);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        if (update) {
            QDir().mkpath(marvo::test::sourceDir() + QStringLiteral("/docs/screens"));
            EXPECT_TRUE(shot.save((marvo::test::sourceDir() + QStringLiteral("/docs/screens/controls_gallery_%1.png")).arg(locale)));
        }
    }
    Localization::initialize("ru");
}

// The check itself catches the faults it is there for.
TEST(ControlsGallery, theTextCheckFindsClippedElidedCutOffAndCoveredTexts) {
    AppStyle::install(*qApp);
    struct Case {
        const char* name;
        std::function<void(QWidget&)> build;
        bool clipped;
    };
    const Case cases[] = {
        {"a label that fits", [](QWidget& p) { (new QLabel("Wholesale", &p))->adjustSize(); }, false},
        {"a label cut short",
         [](QWidget& p) {
             auto* l = new QLabel("Wholesale", &p);
             l->setFixedWidth(20);
         },
         true},
        {"an elided text",
         [](QWidget& p) {
             auto* l = new QLabel(QStringLiteral("Wholes…"), &p);
             l->adjustSize();
         },
         true},
        {"a label past the window's edge",
         [](QWidget& p) {
             auto* l = new QLabel("Wholesale", &p);
             l->adjustSize();
             l->move(280, 10);
         },
         true},
        {"a label past the frame that holds it",
         [](QWidget& p) {
             auto* frame = new QWidget(&p);
             frame->setGeometry(0, 0, 60, 40);
             (new QLabel("Wholesale price", frame))->adjustSize();
         },
         true},
        {"a long label in a scroll area",
         [](QWidget& p) {
             auto* area = new QScrollArea(&p);
             area->setGeometry(0, 0, 200, 80);
             auto* content = new QLabel(QStringLiteral("Wholesale price for the whole warehouse and every shop"));
             content->adjustSize();
             area->setWidget(content);
         },
         false},
        {"two labels side by side",
         [](QWidget& p) {
             auto* a = new QLabel("Total", &p);
             a->adjustSize();
             auto* b = new QLabel("Paid", &p);
             b->adjustSize();
             b->move(a->width() + 8, 0);
         },
         false},
        {"a notice over a field",
         [](QWidget& p) {
             auto* field = new QLineEdit(&p);
             field->setPlaceholderText("Search by name or barcode");
             field->setGeometry(0, 0, 280, 40);
             auto* notice = new QLabel("Device joined the shift", &p);
             notice->adjustSize();
             notice->move(10, 10);
         },
         true},
        {"a label clipped inside a scaled view",
         [](QWidget& p) {
             auto* view = new QGraphicsView(&p);
             view->setGeometry(0, 0, 300, 100);
             auto* scene = new QGraphicsScene(view);
             view->setScene(scene);
             auto* content = new QWidget;
             content->resize(200, 60);
             (new QLabel("Wholesale", content))->setFixedWidth(20);
             scene->addWidget(content);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(300, 100);
        c.build(page);
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(!test::readabilityProblems(page).isEmpty(), c.clipped) << test::readabilityProblems(page).join('\n').toStdString();
    }
}
