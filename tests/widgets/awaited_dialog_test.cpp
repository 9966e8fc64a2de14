#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QPointer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>
#include <optional>

#include <QVBoxLayout>

#include "widget_test_helpers.h"

#include "core/async/detached.h"
#include "shared/presentation/debugging/diagnostic_export_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"

using namespace marvo;

namespace {

// Records what the awaiting coroutine got, and whether it went on at all.
struct Outcome {
    std::optional<int> result;
};

QCoro::Task<> awaitInto(QDialog* dialog, Outcome* outcome) {
    const int result = co_await awaitDialog(dialog);
    outcome->result = result;
}

QCoro::Task<> showCustomInto(QWidget* context, QWidget* content, Outcome* outcome) {
    const int result = co_await showDialogCustom(context, content);
    outcome->result = result;
}

TEST(AwaitDialog, theCallerGoesOnWhileTheDialogIsOpenAndResumesWithItsResult) {
    struct Case {
        const char* name;
        int code;  // how the dialog finishes
    };
    const Case cases[] = {{"accepted", QDialog::Accepted}, {"rejected", QDialog::Rejected}, {"custom code", 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        window.resize(800, 600);
        ASSERT_TRUE(showActive(window));
        QPointer<QDialog> dialog = new QDialog(&window);
        Outcome outcome;
        startDetached(awaitInto(dialog, &outcome), QStringLiteral("test"));
        // No nested loop: control is back here with the dialog open and modal to its window.
        EXPECT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        EXPECT_FALSE(outcome.result.has_value());
        dialog->done(c.code);
        EXPECT_EQ(outcome.result, c.code);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); })) << "the finished dialog is deleted";
    }
}

TEST(AwaitDialog, aDialogGoneWithItsWindowCountsAsRejected) {
    auto window = std::make_unique<QWidget>();
    window->resize(800, 600);
    ASSERT_TRUE(showActive(*window));
    Outcome outcome;
    startDetached(showCustomInto(window.get(), new QPushButton("ok"), &outcome), QStringLiteral("test"));
    ASSERT_FALSE(outcome.result.has_value());
    window.reset();  // takes the open dialog with it
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.result.has_value(); })) << "the awaiting coroutine must not hang";
    EXPECT_EQ(outcome.result, int(QDialog::Rejected));
}

// The dialog's window is cut to its rounded card, so no square corner shows black where no
// compositor draws see-through windows (a plain X display).
TEST(AwaitDialog, aCustomDialogsWindowHasRoundedCornersOfItsOwn) {
    QWidget window;
    window.resize(800, 600);
    ASSERT_TRUE(showActive(window));
    auto* content = new QPushButton("ok");
    content->setMinimumSize(300, 200);
    Outcome outcome;
    startDetached(showCustomInto(&window, content, &outcome), QStringLiteral("test"));
    auto* dialog = qobject_cast<QDialog*>(content->window());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible() && !dialog->mask().isEmpty(); }));
    const QRegion card = dialog->mask();
    const QRect r = dialog->rect();
    for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
        EXPECT_FALSE(card.contains(corner)) << corner.x() << "," << corner.y() << " is not cut away";
    EXPECT_TRUE(card.contains(r.center()));
    EXPECT_TRUE(card.contains(QPoint(r.center().x(), 1))) << "the edges between the corners stay";
    dialog->done(QDialog::Accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.result.has_value(); }));
}

QCoro::Task<> exportChoiceInto(QWidget* context, std::optional<std::optional<DiagnosticExportSources>>* into) {
    auto chosen = co_await showDiagnosticExportDialog(context);
    *into = chosen;
}

TEST(AwaitDialog, diagnosticExportGivesTheChosenPartsOrNothing) {
    for (const bool download : {true, false}) {
        SCOPED_TRACE(download ? "download" : "cancel");
        QWidget window;
        window.resize(800, 600);
        ASSERT_TRUE(showActive(window));
        std::optional<std::optional<DiagnosticExportSources>> got;
        startDetached(exportChoiceInto(&window, &got), QStringLiteral("test"));
        auto* dialog = window.findChild<DiagnosticExportDialog*>();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(dialog->isVisible());
        ASSERT_FALSE(got.has_value()) << "the caller waits without a nested loop";
        dialog->checkBox(DiagnosticExportSource::isar)->setChecked(false);
        auto* button = download ? dialog->downloadButton() : dialog->cancelButton();
        button->params().onPressed();
        ASSERT_TRUE(got.has_value());
        if (download) {
            EXPECT_EQ(*got, (DiagnosticExportSources{DiagnosticExportSource::marvoLogs,
                                                      DiagnosticExportSource::networkLogs,
                                                      DiagnosticExportSource::sqlite}));
        } else {
            EXPECT_EQ(*got, std::nullopt);
        }
    }
}

// Where the keyboard sends a key: to the widget with the focus, else to the active window; none
// when no window is active.
QWidget* keyReceiver() { return QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow(); }

bool press(int key) {
    QWidget* to = keyReceiver();
    if (!to) return false;
    QTest::keyClick(to, static_cast<Qt::Key>(key));
    return true;
}

// A question or a sheet: a field to type into, then a button that closes it.
struct Layer {
    QWidget* content = new QWidget;
    QLineEdit* field = new QLineEdit(content);
    QPushButton* close = new QPushButton(QStringLiteral("close"), content);
    explicit Layer(bool sheet) {
        auto* column = new QVBoxLayout(content);
        column->addWidget(field);
        column->addWidget(close);
        close->setAutoDefault(false);
        QObject::connect(close, &QPushButton::clicked, content, [c = content, sheet] {
            if (!sheet) closeDialogOf(c, QDialog::Accepted);
            else if (auto* s = ModalSheet::of(c)) s->close();
        });
    }
};

QCoro::Task<> questionThenSheet(QWidget* window, QWidget* question, QWidget* sheet, bool* done) {
    co_await showDialogCustom(window, question);
    co_await showModalSheet(window, sheet, ModalSheetOptions{});
    *done = true;
}

QCoro::Task<> sheetThenQuestion(QWidget* window, QWidget* sheet, std::function<QWidget*()> question, bool* done) {
    auto shown = showModalSheet(window, sheet, ModalSheetOptions{});
    co_await showDialogCustom(window, question());
    co_await std::move(shown);
    *done = true;
}

// A question is a window of its own, and a till without a window manager (as the offscreen
// platform) gives the activation to no window when it closes: the keys went nowhere, or to the
// screen under a sheet. Every question and sheet takes the keys when it opens, at its first field,
// and gives them back when it closes to the field that had them (or to the next step's field): the
// test activates no window after the first.
TEST(KeysAfterAQuestion, aQuestionOrASheetTakesTheKeysAndGivesThemBackWhereTheyWere) {
    QWidget window;
    window.resize(800, 600);
    auto* column = new QVBoxLayout(&window);
    auto* first = new QLineEdit(&window);
    auto* holder = new QLineEdit(&window);
    column->addWidget(first);
    column->addWidget(holder);
    ASSERT_TRUE(showActive(window));
    holder->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return holder->hasFocus(); }));
    const auto keysAt = [](QWidget* w) { return QTest::qWaitFor([w] { return QApplication::activeWindow() == w->window() && QApplication::focusWidget() == w; }); };
    const auto where = [] {
        QWidget* w = keyReceiver();
        return w ? std::string(w->metaObject()->className()) + " in " + w->window()->metaObject()->className() : std::string("nothing");
    };

    {
        SCOPED_TRACE("a question answered with Escape");
        Layer question(false);
        Outcome outcome;
        startDetached(showCustomInto(&window, question.content, &outcome), QStringLiteral("test"));
        ASSERT_TRUE(keysAt(question.field)) << "the question has not the keys; " << where();
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.result.has_value(); }));
        ASSERT_TRUE(keysAt(holder)) << "the keys did not come back; " << where();
    }
    {
        SCOPED_TRACE("a question answered by a button, then a sheet: Tab goes round the sheet");
        Layer question(false);
        Layer sheet(true);
        bool done = false;
        startDetached(questionThenSheet(&window, question.content, sheet.content, &done), QStringLiteral("test"));
        ASSERT_TRUE(keysAt(question.field)) << where();
        ASSERT_TRUE(press(Qt::Key_Tab));
        ASSERT_TRUE(keysAt(question.close)) << where();
        ASSERT_TRUE(press(Qt::Key_Space));
        ASSERT_TRUE(keysAt(sheet.field)) << "the sheet after the question has not the keys; " << where();
        ASSERT_TRUE(press(Qt::Key_Tab));
        ASSERT_TRUE(keysAt(sheet.close)) << "Tab left the sheet; " << where();
        ASSERT_TRUE(press(Qt::Key_Space));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
        ASSERT_TRUE(keysAt(holder)) << "the sheet did not give the keys back; " << where();
    }
    {
        SCOPED_TRACE("a question over a sheet: the sheet's field has the keys again");
        Layer sheet(true);
        Layer question(false);
        bool done = false;
        bool asked = false;
        startDetached(sheetThenQuestion(&window, sheet.content, [&] {
            asked = true;
            return question.content;
        }, &done), QStringLiteral("test"));
        ASSERT_TRUE(asked);
        ASSERT_TRUE(keysAt(question.field)) << where();
        ASSERT_TRUE(press(Qt::Key_Escape));
        ASSERT_TRUE(keysAt(sheet.field)) << "the keys did not go back to the sheet; " << where();
        ASSERT_TRUE(press(Qt::Key_Tab));
        ASSERT_TRUE(keysAt(sheet.close)) << "Tab left the sheet; " << where();
        ASSERT_TRUE(press(Qt::Key_Space));
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
        ASSERT_TRUE(keysAt(holder)) << where();
    }
}

constexpr const char* underWindowManager = "MARVO_TEST_UNDER_A_WINDOW_MANAGER";

// The same questions and sheets on an X display whose window manager gives the keys to the window
// under the pointer (twm under Xvfb), as a till with one: the test above, run as a child on a
// display of its own. Skipped where Xvfb or twm is not installed.
TEST(KeysAfterAQuestion, theSameUnderAWindowManagerWhoseFocusFollowsThePointer) {
    if (!qEnvironmentVariableIsEmpty(underWindowManager)) GTEST_SKIP() << "the child runs the test above";
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString twm = QStandardPaths::findExecutable(QStringLiteral("twm"));
    if (xvfb.isEmpty() || twm.isEmpty()) GTEST_SKIP() << "Xvfb and twm are needed (scripts/install-deps.sh installs them)";
    int number = 0;
    for (int n = 90 + int(QCoreApplication::applicationPid() % 50); n < 400 && !number; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) && !QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) number = n;
    ASSERT_NE(number, 0) << "no free display";
    const QString display = QStringLiteral(":%1").arg(number);
    // Each stopped at the end, however the test ends.
    struct Stopped {
        QProcess& p;
        ~Stopped() {
            if (p.state() == QProcess::NotRunning) return;
            p.terminate();
            if (!p.waitForFinished(5000)) p.kill();
            p.waitForFinished(5000);
        }
    };
    QProcess server;
    const Stopped serverStops{server};
    server.start(xvfb, {display, QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1366x768x24"), QStringLiteral("-nolisten"),
                        QStringLiteral("tcp")});
    ASSERT_TRUE(server.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); }, 10000))
        << "Xvfb did not start";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // New windows placed where they ask, without a title bar; the focus follows the pointer (twm's own way).
    QFile rc(home.filePath(QStringLiteral("twmrc")));
    ASSERT_TRUE(rc.open(QIODevice::WriteOnly));
    // Xvfb knows few fonts: twm's are the one it always has.
    rc.write("RandomPlacement\nNoTitle\nTitleFont \"fixed\"\nMenuFont \"fixed\"\nIconFont \"fixed\"\n"
             "ResizeFont \"fixed\"\nIconManagerFont \"fixed\"\n");
    rc.close();
    QProcess manager;
    const Stopped managerStops{manager};
    manager.start(twm, {QStringLiteral("-display"), display, QStringLiteral("-f"), rc.fileName()});
    ASSERT_TRUE(manager.waitForStarted(10000));
    // twm has the display once it has made its windows on the root (xwininfo tells, where installed).
    if (const QString info = QStandardPaths::findExecutable(QStringLiteral("xwininfo")); !info.isEmpty())
        (void)QTest::qWaitFor([&] {
            QProcess ask;
            ask.start(info, {QStringLiteral("-display"), display, QStringLiteral("-root"), QStringLiteral("-children")});
            ask.waitForFinished(5000);
            const QByteArray told = ask.readAllStandardOutput();
            return told.contains("children") && !told.contains(" 0 children");
        }, 10000);
    ASSERT_EQ(manager.state(), QProcess::Running) << manager.readAllStandardError().toStdString();

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(underWindowManager), QStringLiteral("1"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), display);
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=KeysAfterAQuestion.aQuestionOrASheetTakesTheKeysAndGivesThemBackWhereTheyWere")});
    ASSERT_TRUE(child.waitForStarted(10000));
    const bool ended = child.waitForFinished(120000);
    if (!ended) child.kill();
    const QString output = QString::fromUtf8(child.readAllStandardOutput());
    const QString errors = QString::fromUtf8(child.readAllStandardError());
    ASSERT_TRUE(ended) << output.right(4000).toStdString();
    EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString() << errors.right(2000).toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.right(4000).toStdString();
}

}  // namespace
