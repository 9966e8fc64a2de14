#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSet>

#include <functional>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/pages/controls_gallery_page.h"

using namespace marvo;

namespace {

// Where a widget is, for a failure message: its class, name and path of object names.
std::string where(const QWidget* w) {
    QString path;
    for (const QWidget* at = w; at; at = at->parentWidget()) {
        if (!at->objectName().isEmpty()) path.prepend(QLatin1Char('/') + at->objectName());
    }
    return QStringLiteral("%1 %2").arg(QString::fromLatin1(w->metaObject()->className()), path).toStdString();
}

// Every visible text of the page that does not fit where it is drawn: a label narrower than its
// one line of text, a wrapped label shorter than its lines, a text cut with an ellipsis, a button
// narrower than its caption, any control given less room than it needs (its minimum size hint).
QStringList clippedTexts(const QWidget& page) {
    QStringList problems;
    for (const QWidget* w : page.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&page) || w->width() <= 0) continue;
        // Labels are judged by their text below; a line edit by the height of its font (its own
        // minimum counts a frame that the stylesheet takes away).
        if (const auto* edit = qobject_cast<const QLineEdit*>(w)) {
            if (QFontMetrics(edit->font()).height() > edit->height() + 1)
                problems << QStringLiteral("%1: text %2 px high in %3").arg(QString::fromStdString(where(w)))
                                .arg(QFontMetrics(edit->font()).height())
                                .arg(edit->height());
            continue;
        }
        const QSize need = w->minimumSizeHint();
        if (need.isValid() && w->layout() == nullptr && !qobject_cast<const QLabel*>(w) &&
            (w->width() + 1 < need.width() || w->height() + 1 < need.height())) {
            problems << QStringLiteral("%1: %2x%3 but needs %4x%5")
                            .arg(QString::fromStdString(where(w)))
                            .arg(w->width())
                            .arg(w->height())
                            .arg(need.width())
                            .arg(need.height());
        }
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            const QString text = label->text();
            if (text.isEmpty() || label->textFormat() == Qt::RichText || Qt::mightBeRichText(text)) continue;
            if (text.contains(QChar(0x2026)))
                problems << QStringLiteral("%1: elided \"%2\"").arg(QString::fromStdString(where(w)), text);
            const QRect room = label->contentsRect();
            const QFontMetrics metrics(label->font());
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height() + 1)
                    problems << QStringLiteral("%1: \"%2\" wraps below its bottom").arg(QString::fromStdString(where(w)), text);
            } else {
                const int wide = metrics.horizontalAdvance(text) + 2 * label->margin();
                if (wide > room.width() + 1 || metrics.height() > room.height() + 1)
                    problems << QStringLiteral("%1: \"%2\" needs %3 px, has %4x%5")
                                    .arg(QString::fromStdString(where(w)), text)
                                    .arg(wide)
                                    .arg(room.width())
                                    .arg(room.height());
            }
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
            const QString text = button->text();
            if (text.isEmpty()) continue;
            if (QFontMetrics(button->font()).horizontalAdvance(text) > button->width())
                problems << QStringLiteral("%1: caption \"%2\" wider than the button").arg(QString::fromStdString(where(w)), text);
        }
    }
    return problems;
}

}  // namespace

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
        const QStringList problems = clippedTexts(page);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        if (update) {
            QDir().mkpath(MARVO_SOURCE_DIR "/docs/screens");
            EXPECT_TRUE(shot.save(QStringLiteral(MARVO_SOURCE_DIR "/docs/screens/controls_gallery_%1.png").arg(locale)));
        }
    }
    Localization::initialize("ru");
}

// The check itself catches the faults it is there for.
TEST(ControlsGallery, theTextCheckFindsClippedAndElidedTexts) {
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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        page.resize(300, 100);
        c.build(page);
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(!clippedTexts(page).isEmpty(), c.clipped) << clippedTexts(page).join('\n').toStdString();
    }
}
