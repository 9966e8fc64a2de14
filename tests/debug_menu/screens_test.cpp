/*
 * Puts the debug menu, the network inspector, the sync queue and two dialogs opened from the queue
 * on screen as live widgets and saves a picture of each, once per language. Each screen has its
 * own block, so its services or harness are destroyed before the next screen is built. Inside a
 * block the order is set up, show, wait for a condition, save, close. Pictures are checked only
 * for being non-null and written to disk; the checks on behaviour are the waits and lookups
 * between them.
 */
#include <QDir>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "captured_traffic.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "database/database_test_support.h"
#include "debug_menu_support.h"
#include "features/sync_engine/outbound_sync/presentation/blocs/outbound_sync_bloc/outbound_sync_bloc.h"
#include "features/sync_engine/presentation/outbound_sync_queue/outbound_sync_queue_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/product_conflict_dialog.h"
#include "features/sync_engine/presentation/outbound_sync_queue/queue_dialog_kit.h"
#include "outbound_engine/engine_harness.h"
#include "packages/network_debugger/network_page.h"
#include "shared/presentation/debugging/debug_menu.h"

namespace marvo::test {
namespace {

using Kind = OutboundOperationKind;
using Status = OutboundOperationStatus;

// Screens are written to MARVO_SCREENS_DIR when it is set (docs/screens), else to a scratch folder.
QString screensDir(QTemporaryDir& scratch) {
    // The scratch path is usable only while the caller's QTemporaryDir lives, because its
    // destructor removes the folder.
    return qEnvironmentVariableIsSet("MARVO_SCREENS_DIR") ? qEnvironmentVariable("MARVO_SCREENS_DIR") : scratch.path();
}

// The language is part of the file name, so "debug_menu" in the "ru" pass becomes
// debug_menu_ru.png and the "en" pass does not overwrite it. Both checks are EXPECT, so a failed
// picture is reported and the remaining screens are still drawn.
void save(QWidget* widget, const QString& dir, const QString& name, const QString& lang) {
    settle(100);
    const QPixmap picture = widget->grab();
    EXPECT_FALSE(picture.isNull()) << name.toStdString();
    EXPECT_TRUE(picture.save(dir + QLatin1Char('/') + name + QLatin1Char('_') + lang + QStringLiteral(".png")));
}

// Returns the first visible QDialog in Qt's list of top-level widgets, or null if there is none.
// Plain windows, such as the host QWidget of the menu block, fail the cast and are skipped. With
// several dialogs open the result depends on the list order.
QWidget* openDialogWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) return d;
    return nullptr;
}

}  // namespace

TEST(DebugScreens, menuInspectorQueueAndConflictInBothLanguages) {
    // Drawn as the program draws them: with the application's stylesheet, put back afterwards.
    struct SheetBack {
        QString sheet;
        // Running in the destructor matters: a failing ASSERT returns from the test body early,
        // and the old sheet is still restored for later tests.
        ~SheetBack() { qApp->setStyleSheet(sheet); }
    } sheetBack{qApp->styleSheet()};
    // Must follow the construction of sheetBack, which would otherwise copy the installed sheet
    // and put that one back.
    AppStyle::install(*qApp);
    QTemporaryDir scratch;
    const QString dir = screensDir(scratch);
    // QPixmap::save does not create folders, so the target must exist first; mkpath also succeeds
    // when it already does.
    QDir().mkpath(dir);
    for (const QString& lang : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::initialize(lang);
        Localization::setLocale(lang);

        // The menu, as an administrator sees it while signed in.
        {
            QWidget window;
            window.resize(1100, 760);
            window.show();
            DebugMenuServices services;
            // Access is answered by a coroutine, so the menu may appear after the key handler has
            // returned; hence the wait for handler.menu() below.
            services.access = []() -> QCoro::Task<DebugMenuAccess> { co_return DebugMenuAccess{true, {}}; };
            services.sessionActive = [] { return true; };
            services.openSyncQueue = [](QWidget*) {};
            services.updateTrackSection = [](QWidget*) {
                auto* section = new QLabel(QStringLiteral("Update track: stable"));
                section->setStyleSheet(QStringLiteral("padding: 8px; background: #F5F5F5; border-radius: 8px;"));
                return section;
            };
            DebugMenuShortcutHandler handler(std::move(services));
            // The keys go straight to the handler with no release in between, so Ctrl+Shift+D is
            // complete on the third call.
            for (int k : {Qt::Key_Control, Qt::Key_Shift, Qt::Key_D}) handler.handleKeyEvent(&window, QEvent::KeyPress, k, false);
            ASSERT_TRUE(waitUntil([&] { return handler.menu() != nullptr; }));
            QWidget* shown = openDialogWindow();
            ASSERT_TRUE(shown);
            save(shown, dir, QStringLiteral("debug_menu"), lang);
            handler.menu()->trigger(QStringLiteral("Proxy settings"));
            ASSERT_TRUE(waitUntil([&] { return !handler.isMenuOpen(); }));
            settle(100);
            // A dialog still visible here, such as one opened by the triggered entry, would
            // otherwise stay on screen into the next block.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
            settle(50);
        }

        // The inspector over real traffic, one request open.
        {
            CapturedTraffic t;
            t.get(QStringLiteral("/v1/inspector/items"));
            t.get(QStringLiteral("/v1/inspector/missing"));
            t.get(QStringLiteral("/v1/inspector/items"));
            t.service.connect();
            ASSERT_TRUE(waitUntil([&] { return t.service.isConnected(); }));
            settle(300);
            class Allowed final : public network_debugger::NetworkAccessPolicy {
            public:
                // Access stays granted for the page's whole life: the answer is fixed and nothing
                // in the test emits on _s.
                [[nodiscard]] bool isAllowed() const override { return true; }
                [[nodiscard]] Stream<std::monostate> changes() const override { return _s; }
                Stream<std::monostate> _s;
            };
            // The page receives a raw pointer to t.capture. It is declared after t, so it is
            // destroyed first.
            network_debugger::NetworkPage page(&t.capture, std::make_shared<Allowed>(), network_debugger::networkEnglish,
                                               [] { return network_debugger::NetworkFileLoggerStatus{QStringLiteral("ready"), 0}; });
            page.resize(1400, 760);
            page.show();
            settle(400);
            QTableView* table = page.table();
            // visualRect gives viewport coordinates, so the click is sent to the viewport and not
            // to the table. An empty model would give an invalid index and an empty rectangle, and
            // no row would be hit.
            QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(0, 0)).center());
            save(&page, dir, QStringLiteral("network_inspector"), lang);
            runSync(t.service.dispose());
        }

        // The queue: a refused product card, the sale waiting for it and a change of another sale.
        {
            EngineHarness h;
            // Cleared before h.start(), so the engine is not started online in this block.
            h.connectivity->online = false;
            auto card = h.record(QStringLiteral("p-17"), Kind::productCreate);
            card.status = Status::failedPermanent;
            card.lastErrorCode = QStringLiteral("135");
            card.attemptCount = 1;
            card.lastErrorMessage = QStringLiteral("duplicate: SKU A-100 / 4780000000017");
            // The existing product repeats the SKU and barcode of lastErrorMessage; change them
            // together to keep the pictures consistent.
            card.lastErrorData =
                QStringLiteral(R"({"existing_product":{"id":"srv-9","name":"Green tea 100 g","sku":"A-100","barcode":"4780000000017"}})");
            h.put({card, h.record(QStringLiteral("o-1024"), Kind::orderCreate, {onProduct(QStringLiteral("p-17"))}),
                   h.record(QStringLiteral("o-1019"), Kind::orderEdit)});
            h.q.exec(QStringLiteral("INSERT INTO products (id) VALUES ('p-17')"));
            h.start();
            h.settleDown();
            OutboundSyncQueueServices s;
            s.engine = h.engine;
            s.queue = h.repo;
            s.companyId = [] { return QStringLiteral("company-1"); };
            s.mayActOnQueue = [] { return true; };
            // Drops the first two characters, the "o-" prefix: "o-1024" is shown as №1024.
            s.saleNumber = [](QString id) -> QCoro::Task<QString> { co_return QStringLiteral("№") + id.mid(2); };
            OutboundSyncQueueDialog dialog(s);
            dialog.resize(1000, 700);
            dialog.show();
            h.settleDown();
            settle(300);
            save(&dialog, dir, QStringLiteral("sync_queue"), lang);

            OutboundQueueRow* conflict = nullptr;
            for (auto* r : dialog.rows())
                if (r->item().isProductConflict()) conflict = r;
            ASSERT_TRUE(conflict);
            // Copied by value, because conflict points at a row owned by the dialog while the item
            // is used again for the second act() below.
            const OutboundQueueItem item = conflict->item();
            dialog.act(item, QStringLiteral("SYNC_QUEUE_RESOLVE_CONFLICT"));
            auto* choice = waitForDialog<QueueChoiceDialog>(QStringLiteral("PRODUCT_CONFLICT_TITLE"));
            ASSERT_TRUE(choice);
            save(choice, dir, QStringLiteral("product_conflict"), lang);
            press(choice, QStringLiteral("PRODUCT_CONFLICT_CLOSE"));
            // The conversation must have ended before the next act(), so that the two dialogs do
            // not overlap.
            ASSERT_TRUE(waitUntil([&] { return dialog.openConversations() == 0; }));

            dialog.act(item, QStringLiteral("details"));
            auto* details = waitForDialog<OutboundOperationDetailsDialog>(QStringLiteral("OutboundOperationDetailsDialog"));
            ASSERT_TRUE(details);
            save(details, dir, QStringLiteral("sync_queue_details"), lang);
            details->accept();
            // Also keeps the dialog and the harness from being destroyed while a conversation is
            // still open.
            ASSERT_TRUE(waitUntil([&] { return dialog.openConversations() == 0; }));
        }
    }
}

}  // namespace marvo::test
