#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QPushButton>

#include <optional>

#include "widget_test_helpers.h"

#include "core/async/detached.h"
#include "shared/presentation/debugging/diagnostic_export_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"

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

}  // namespace
