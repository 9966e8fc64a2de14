/*
 * Resizes one row holding a field and a key hint through four widths and checks at each which
 * placeholder form is set, whether the hint is shown, and that the readability check finds no
 * problem. The last step repeats the first width to prove that both changes are undone.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/text_fields/placeholder_fit.h"
#include "support/readable_text.h"

using namespace marvo;

// A field with a key hint beside it, narrowed and widened again as a window is: the placeholder
// is never cut short, the hint gives way first and comes back when there is room.
TEST(PlaceholderFit, theHintGivesWayThenTheBriefFormStandsInAndBothComeBack) {
    // The style comes before any measuring, as it can change the font the widths depend on.
    AppStyle::install(*qApp);
    const QString whole = QStringLiteral("Поиск товара по названию, артикулу или штрихкоду");
    const QString brief = QStringLiteral("Название, артикул или штрихкод");
    QWidget row;
    auto* edit = new QLineEdit;
    auto* keys = new QLabel(QStringLiteral("Нажмите /"));
    auto* box = new QHBoxLayout(&row);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(edit, 1);
    box->addWidget(keys);
    keepPlaceholderWhole(edit, whole, brief, keys);
    const int wholeWidth = edit->fontMetrics().horizontalAdvance(whole);
    const int keysWidth = keys->sizeHint().width();
    struct Step {
        const char* name;
        int width;
        bool keysShown;
        bool wholeShown;
    };
    // Widths come from the measured text, so the steps hold for any font. With a placeholder of
    // 400 and a hint of 80 they are 540, 460, 360 and 540; 460 is less than the 480 both texts
    // need.
    const Step steps[] = {
        {"room for both", wholeWidth + keysWidth + 60, true, true},
        {"room for the placeholder alone", wholeWidth + keysWidth / 2 + 20, false, true},
        {"room for neither", wholeWidth - 40, false, false},
        {"room for both again", wholeWidth + keysWidth + 60, true, true},
    };
    row.show();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        row.resize(step.width, 40);
        // One resize can post further layout events, so several turns let the row settle.
        for (int turn = 0; turn < 3; ++turn) QApplication::processEvents();
        EXPECT_EQ(!keys->isHidden(), step.keysShown);
        EXPECT_EQ(edit->placeholderText(), step.wholeShown ? whole : brief);
        const QStringList problems = test::readabilityProblems(row);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}
