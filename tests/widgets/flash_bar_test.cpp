#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>

#include "support/markup_names.h"
#include "support/qt_printers.h"
#include "widget_test_helpers.h"

#include "core/presentation/app_router.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"

using namespace marvo;

TEST(AppFlashBar, floatsCentredAtTheTopAndClosesOnItsIcon) {
    QWidget window;
    window.resize(1920, 1080);
    ASSERT_TRUE(showActive(window));
    QPointer<AppFlashBar> bar = AppFlashBar::show(&window, QStringLiteral("Сохранено"), FlashBarType::success);
    EXPECT_EQ(bar->width(), 420);
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar->y() == 32; }, 2000)) << "slides in to 32 below the top";
    EXPECT_EQ(bar->x(), 750) << "margins of half the free width on both sides";
    EXPECT_TRUE(bar->hasIcon());

    auto* close = bar->findChild<QLabel*>("FlashBarClose");
    ASSERT_NE(close, nullptr);
    QTest::mouseClick(bar, Qt::LeftButton, {}, close->geometry().center());
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar.isNull(); }, 2000));

    QPointer<AppFlashBar> warning = AppFlashBar::show(&window, "x", FlashBarType::warning, 600);
    EXPECT_FALSE(warning->hasIcon()) << "a warning has no icon";
    EXPECT_EQ(warning->width(), 600);
    QPointer<AppFlashBar> second = AppFlashBar::show(&window, "y", FlashBarType::info);
    EXPECT_FALSE(warning.isNull()) << "a new card does not close an earlier one";
    EXPECT_EQ(toString(FlashBarType::error), "FlashBarType.error");
}

// A notice or a question that names a customer or a product shows the name as it was typed.
TEST(AppFlashBar, aNoticeAndAQuestionShowTheNamesTheyCarryAsTyped) {
    QWidget window;
    window.resize(1366, 768);
    ASSERT_TRUE(showActive(window));
    for (int form = 0; form < test::markupForms; ++form) {
        const QString name = test::markupName(form, QStringLiteral("Tea"));
        SCOPED_TRACE(name.toStdString());
        QPointer<AppFlashBar> bar = AppFlashBar::show(&window, QStringLiteral("Saved: ") + name, FlashBarType::success);
        QStringList problems = test::markupProblems(*bar, {name});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        bar->dismiss();
        CommonAlertDialog question({.title = QStringLiteral("Delete ") + name + u'?', .text = name, .onConfirm = {}, .isLoading = false},
                                   &window);
        question.show();
        problems = test::markupProblems(question, {QStringLiteral("Delete ") + name + u'?'});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
    }
}

namespace {

QList<AppFlashBar*> shownNotices(const QWidget& window) {
    QList<AppFlashBar*> out;
    for (auto* bar : window.findChildren<AppFlashBar*>())
        if (bar->isVisible()) out << bar;
    return out;
}

}  // namespace

// A notice belongs to the page it was raised on: when a route change replaces that page, the
// notice goes at once and never stands over the next page; the next page's own notices stay.
TEST(AppFlashBar, aNoticeGoesWithThePageItWasRaisedOn) {
    enum class From { aWidgetOfThePage, aSheetOverIt, theWindow };
    for (const From from : {From::aWidgetOfThePage, From::aSheetOverIt, From::theWindow}) {
        SCOPED_TRACE(int(from));
        QWidget window;
        window.resize(1366, 768);
        auto* stack = new QStackedWidget(&window);
        stack->resize(window.size());
        AppRouter router(*stack, nullptr);
        QPointer<QLineEdit> field;
        router.addRoute(AppRouter::authDomain, [&](const QVariant&) {
            auto* page = new QWidget;
            field = new QLineEdit(page);
            return page;
        });
        router.addRoute(AppRouter::authPassword, [](const QVariant&) { return new QWidget; });
        ASSERT_TRUE(showActive(window));
        router.go(AppRouter::authDomain);
        // A floating card over the whole window, as a sheet is: a child of the window, not the page.
        auto* sheet = new QWidget(&window);
        sheet->show();
        QWidget* context = from == From::aWidgetOfThePage ? static_cast<QWidget*>(field) : from == From::aSheetOverIt ? sheet : &window;
        QPointer<AppFlashBar> raised = AppFlashBar::show(context, QStringLiteral("Оплата прошла успешно"), FlashBarType::success);
        window.resize(1920, 1080);  // the same page at another size keeps it
        QCoreApplication::processEvents();
        ASSERT_EQ(shownNotices(window).size(), 1);

        router.go(AppRouter::authPassword);
        EXPECT_TRUE(shownNotices(window).isEmpty()) << "the notice of the page left stands over the next one";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(raised.isNull());

        QPointer<AppFlashBar> own = AppFlashBar::show(router.currentPage(), QStringLiteral("Вход"), FlashBarType::info);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shownNotices(window), QList<AppFlashBar*>{own.data()}) << "the new page's own notice stays";
    }
}

// However narrow the window, however many notices stand above, and wherever the widgets it must
// leave clear push it, a notice stays wholly inside the window.
TEST(AppFlashBar, aNoticeStaysWhollyInsideTheWindow) {
    const struct {
        const char* name;
        QSize window;
        int earlier;        // notices shown before it
        int clearDownTo;    // a kept-clear widget across the window from the top to this height (0: none)
    } cases[] = {
        {"a window narrower than the notice", QSize(360, 400), 0, 0},
        {"eight notices above it", QSize(1366, 768), 8, 0},
        {"the kept-clear widgets reach the bottom band", QSize(1366, 768), 0, 700},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(c.window);
        if (c.clearDownTo > 0) {
            auto* kept = new QWidget(&window);
            kept->setGeometry(0, 0, c.window.width(), c.clearDownTo);
            kept->setProperty(AppFlashBar::keepClearProperty, true);
        }
        ASSERT_TRUE(showActive(window));
        for (int i = 0; i < c.earlier; ++i) AppFlashBar::show(&window, QStringLiteral("Скидка превышает допустимый предел"), FlashBarType::error);
        QPointer<AppFlashBar> bar =
            AppFlashBar::show(&window, QStringLiteral("Скидка на «Молоко 3,2 %» превышает допустимый предел"), FlashBarType::error);
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar->findChildren<QPropertyAnimation*>().isEmpty(); }, 2000));
        const QRect at = bar->geometry();
        EXPECT_TRUE(window.rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    }
}
