/*
 * Renders the controls gallery in two languages and passes it to the readability check, then puts
 * the check itself to the test. A table of small pages, some with a known fault and some without,
 * makes both a missed fault and a false alarm fail. The last test covers the waiting form of the
 * check, which must allow for a layout that comes a little late but still report a label that
 * stays too narrow. The helpers place labels and finished sheets at known positions.
 */
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QAbstractButton>
#include <QDialog>
#include <QProgressBar>
#include <QApplication>
#include <QDir>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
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
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/pages/controls_gallery_page.h"
#include "support/source_tree.h"

using namespace marvo;

namespace {
// A side sheet over `page` holding one label, already slid into place.
ModalSheet* sheetOver(QWidget& page, const char* text) {
    ModalSheetOptions options;
    options.width = 200;
    auto* sheet = new ModalSheet(&page, new QLabel(text), options);
    // Each animation jumps to its end, so the sheet stands in its final place without waiting for
    // the slide.
    for (auto* slide : sheet->findChildren<QAbstractAnimation*>()) slide->setCurrentTime(slide->totalDuration());
    return sheet;
}
// No layout sizes these labels, so adjustSize() fits each to its text; otherwise it would keep a
// default size unrelated to the text. The label is returned so that a case can raise it.
QLabel* labelAt(QWidget& page, const char* text, QPoint at) {
    auto* label = new QLabel(text, &page);
    label->adjustSize();
    label->move(at);
    return label;
}
}  // namespace

// Renders the gallery offscreen in ru and en and checks that every text fits. With
// MARVO_UPDATE_SCREENS=1 the pictures replace the reviewed ones under docs/screens/.
TEST(ControlsGallery, everyControlsTextFitsInRuAndEn) {
    // Text widths depend on the font, so the style is installed before any page is built and
    // measured.
    AppStyle::install(*qApp);
    EXPECT_EQ(QFont(AppStyle::baseFamily()).family(), AppStyle::baseFamily());
    EXPECT_TRUE(AppStyle::baseFamily().startsWith("Inter")) << "the shipped face is loaded";
    // With the variable unset or set to anything else, the test writes no file.
    const bool update = qEnvironmentVariable("MARVO_UPDATE_SCREENS") == QLatin1String("1");
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        SCOPED_TRACE(locale.toStdString());
        // The language is set before the page is built, so that its texts and its size hint belong
        // to that language.
        Localization::initialize(locale);
        ControlsGalleryPage page;
        // The width is fixed and the height follows the content, so only a lack of width can
        // squeeze the controls.
        page.resize(1390, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        const QPixmap shot = page.grab();
        ASSERT_FALSE(shot.isNull());
        // A window does not shrink below the minimum its layout asks for, so controls that need
        // more room would make the picture wider than 1390.
        EXPECT_EQ(shot.width(), 1390) << "every control fits the design width";
        const QStringList problems = test::readabilityProblems(page);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        if (update) {
            QDir().mkpath(marvo::test::sourceDir() + QStringLiteral("/docs/screens"));
            EXPECT_TRUE(shot.save((marvo::test::sourceDir() + QStringLiteral("/docs/screens/controls_gallery_%1.png")).arg(locale)));
        }
    }
    // The language outlives this test and the loop ends on en, so ru is put back for the tests
    // that follow.
    Localization::initialize("ru");
}

// The check itself catches the faults it is there for.
TEST(ControlsGallery, theTextCheckFindsClippedElidedCutOffAndCoveredTexts) {
    AppStyle::install(*qApp);
    // One page and its verdict: build fills an empty page of 300 by 100, and clipped tells whether
    // the check must report a problem there.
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
             // The label has room for its whole string; the fault is the ellipsis in the text
             // itself, as code that shortens a text beforehand would leave it.
             auto* l = new QLabel(QStringLiteral("Wholes…"), &p);
             l->adjustSize();
         },
         true},
        {"a label past the window's edge",
         [](QWidget& p) {
             auto* l = new QLabel("Wholesale", &p);
             l->adjustSize();
             // Only 20 pixels remain between x = 280 and the page's right edge at 300.
             l->move(280, 10);
         },
         true},
        {"a label past the frame that holds it",
         [](QWidget& p) {
             auto* frame = new QWidget(&p);
             // The label lies within the page but is wider than its parent's 60 pixels, and a
             // child widget is clipped to its parent.
             frame->setGeometry(0, 0, 60, 40);
             (new QLabel("Wholesale price", frame))->adjustSize();
         },
         true},
        {"a long label in a scroll area",
         [](QWidget& p) {
             // The text is wider than the area, but scrolling brings the rest into view, so it
             // does not count as cut off.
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
             // The content has no parent, as a widget put into a scene must be top-level. It is
             // therefore not among the page's child widgets, and the check has to look into the
             // scene to find the label.
             auto* content = new QWidget;
             content->resize(200, 60);
             (new QLabel("Wholesale", content))->setFixedWidth(20);
             scene->addWidget(content);
         },
         true},
        {"a placeholder that fits",
         [](QWidget& p) {
             auto* field = new QLineEdit(&p);
             field->setPlaceholderText("Search");
             field->setGeometry(0, 0, 200, 40);
         },
         false},
        {"a placeholder elided by a narrow field",
         [](QWidget& p) {
             auto* field = new QLineEdit(&p);
             field->setPlaceholderText("Search by name, code or barcode");
             field->setGeometry(0, 0, 120, 40);
         },
         true},
        {"a thin progress bar without text",
         [](QWidget& p) {
             auto* bar = new QProgressBar(&p);
             bar->setTextVisible(false);
             bar->setGeometry(0, 0, 280, 10);
         },
         false},
        {"a progress bar whose percentage has no room",
         [](QWidget& p) {
             // This bar is as low as the one in the case before, 10 pixels, but its text is left
             // visible, and the percentage does not fit that height.
             auto* bar = new QProgressBar(&p);
             bar->setValue(40);
             bar->setGeometry(0, 0, 280, 10);
         },
         true},
        {"a list in a scroll area as high as its one row",
         [](QWidget& p) {
             auto* area = new QScrollArea(&p);
             // Without a frame the viewport gets the full 40 pixels, exactly the row's height; a
             // frame would take some of them and cut the row.
             area->setFrameShape(QFrame::NoFrame);
             area->setWidgetResizable(true);
             auto* row = new QLabel("Ali Valiyev");
             row->setFixedHeight(40);
             area->setWidget(row);
             area->setGeometry(0, 0, 280, 40);
         },
         false},
        {"a label that draws its text smaller to fit",
         [](QWidget& p) {
             auto* l = new QLabel("#D11000000002", &p);
             // The property announces that the label scales its text down when drawing, so a width
             // of 40 is accepted although the text at normal size needs more.
             l->setProperty(test::shrinksTextToFitProperty, true);
             l->setFixedWidth(40);
         },
         false},
        {"a notice beside the text of a wide centred label",
         [](QWidget& p) {
             auto* l = new QLabel("Loading", &p);
             l->setAlignment(Qt::AlignCenter);
             l->setGeometry(0, 0, 300, 100);
             // The wide label covers the whole page, but its text is drawn only around the centre,
             // so a notice in the corner hides nothing. The next case moves the notice to (140,
             // 44), onto the text, and must be reported.
             labelAt(p, "Saved", QPoint(4, 4));
         },
         false},
        {"a notice over the text of a wide centred label",
         [](QWidget& p) {
             auto* l = new QLabel("Loading", &p);
             l->setAlignment(Qt::AlignCenter);
             l->setGeometry(0, 0, 300, 100);
             labelAt(p, "Saved", QPoint(140, 44));
         },
         true},
        {"a dialog of its own over the page (checked as its own window)",
         [](QWidget& p) {
             labelAt(p, "Wholesale price", QPoint(10, 10));
             auto* dialog = new QDialog(&p);
             (new QLabel("Leave the shift?", dialog))->adjustSize();
             // The dialog is a window of its own, so move() takes screen coordinates. It lies
             // right over the label, yet the page must not be blamed for it.
             dialog->move(p.mapToGlobal(QPoint(10, 10)));
             dialog->show();
         },
         false},
        // A sheet is meant to lie over the screen it opens on: what its barrier hides is not read.
        {"a sheet over the page's texts",
         [](QWidget& p) {
             // The labels are spread over the page's height, so the case does not depend on where
             // the sheet puts its own text.
             for (int y : {10, 40, 70}) labelAt(p, "Wholesale price", QPoint(100, y));
             sheetOver(p, "Discount for the line");
         },
         false},
        {"a notice raised over a sheet",
         [](QWidget& p) {
             sheetOver(p, "Discount for the line");
             // The order is reversed here: the labels come after the sheet and are raised above
             // it, so they cover its text and the barrier does not excuse them.
             for (int y : {10, 40, 70}) labelAt(p, "Device joined the shift", QPoint(150, y))->raise();
         },
         true},
        {"two texts over each other inside one sheet",
         [](QWidget& p) {
             auto* sheet = sheetOver(p, "Discount for the line");
             auto* inner = sheet->panel()->findChild<QLabel*>();
             // Sharing the inner label's parent and position puts both texts on the same level
             // inside the sheet, where an overlap still counts.
             auto* over = new QLabel("Percent", inner->parentWidget());
             over->adjustSize();
             over->move(inner->pos());
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(300, 100);
        c.build(page);
        page.show();
        // Layouts and scroll areas take their final geometry while events are processed, so the
        // check comes after this.
        QApplication::processEvents();
        // On failure the message lists the problems found; it is empty when an expected fault was
        // missed.
        EXPECT_EQ(!test::readabilityProblems(page).isEmpty(), c.clipped) << test::readabilityProblems(page).join('\n').toStdString();
    }
}

// A text set just as the check runs (a percentage the database thread answered in the last event
// turn) is read once its layout has given it room; a label held narrower than its text stays a
// problem however long the check waits.
TEST(ControlsGallery, theTextCheckWaitsForALateTextsLayoutButNotForAClippedLabel) {
    QWidget page;
    auto* percent = new QLabel("0 %");
    auto* row = new QHBoxLayout(&page);
    row->addWidget(new QProgressBar);
    row->addWidget(percent);
    page.resize(300, 40);
    page.show();
    // A few event turns let the first layout settle, so the label's width fits "0 %" before the
    // text changes.
    for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
    int checks = 0;
    const QStringList late = test::settledReadabilityProblems([&] {
        // Only the first look changes the text. The label then still has the width for "0 %", so
        // that look reports a problem; a later one, after the layout has run, must find none.
        if (checks++ == 0) percent->setText("100 %");
        return test::readabilityProblems(page);
    });
    EXPECT_TRUE(late.isEmpty()) << late.join('\n').toStdString();
    EXPECT_GT(checks, 1) << "the first look found the label still at its earlier width";

    // The layout cannot exceed this maximum, so waiting does not help, and the problem must be
    // returned in the end.
    percent->setMaximumWidth(percent->width() / 2);
    const QStringList clipped = test::settledReadabilityProblems([&] { return test::readabilityProblems(page); });
    EXPECT_FALSE(clipped.isEmpty());
}
