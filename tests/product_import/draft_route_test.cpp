// The route "/productImportDraft" as the session composes it: the list opens a document on its
// page, and the page goes back to the list when the document is gone.
#include <QLabel>
#include <QStackedWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "core/database_sqlite/daos/local_storage_dao.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/presentation/app_router.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/services/localization/localization.h"
#include "core/services/secure_store/in_memory_secure_store.h"
#include "core/services/session/session_scope_controller.h"
#include "draft_fixture.h"
#include "features/product_import/di/product_import_draft_route.h"
#include "features/product_import/di/product_import_routes.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "support/window_sizes.h"

namespace marvo::test::draft_route_test {
namespace {

using namespace draft_fixture;

class ActiveSession final : public SessionScopeController {
public:
    ActiveSession() { setState(SessionState::active); }
    QCoro::Task<> begin() override { co_return; }
    QCoro::Task<SessionEndResult> end(qint64, bool, UnsentWorkConsent) override { co_return SessionEndResult::ended; }
};

TEST(ProductImportDraftRoute, theListOpensADocumentOnItsPageAndThePageGoesBackToTheList) {
    Localization::initialize(QStringLiteral("en"));
    DraftFixture f;
    runSync(f.t.db->dao<LocalStorageDao>().initialize());
    KeyValueStore kv(f.t.db->dao<LocalStorageDao>());
    InMemorySecureStore secure;
    std::shared_ptr<LocalStorage> storage = runSync(LocalStorage::create(kv, secure));
    runSync(storage->setCompanyId(QStringLiteral("c1")));
    ServiceLocator locator;
    locator.registerSingleton(std::shared_ptr<MarvoSqliteDatabase>(f.t.db.get(), [](MarvoSqliteDatabase*) {}));
    locator.registerSingleton(storage);
    locator.registerSingleton(std::shared_ptr<OutboundIntentService>(&f.intents, [](OutboundIntentService*) {}));

    ActiveSession session;
    QStackedWidget stack;
    AppRouter router(stack, &session);
    router.addRoute(QString::fromLatin1(productImportListRoute), [](const QVariant&) {
        auto* list = new QWidget;
        list->setObjectName(QStringLiteral("list"));
        return list;
    });
    router.addRoute(QString::fromLatin1(productImportDraftRoute),
                    [&](const QVariant& argument) { return makeProductImportDraftRoute(router, locator, argument); });
    stack.resize(smallWindow);
    stack.show();

    const auto document = f.newDraft();
    auto open = productImportDocumentOpener(router, locator);
    EXPECT_FALSE(runSync(open(nullptr, document))) << "the page tells of an acceptance itself";
    EXPECT_EQ(router.currentRoute(), QString::fromLatin1(productImportDraftRoute));
    auto* page = dynamic_cast<::marvo::product_import::ProductImportDraftPage*>(router.currentPage());
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        const auto& s = page->controller().state();
        return !s.isLoading && s.canOperate && !s.rows.empty();
    }));
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("productImportDraftName"))->text(), QStringLiteral("Receipt"));

    ASSERT_TRUE(runSync(f.repo->deleteDraft(document.id)));
    ASSERT_TRUE(waitUntil([&] { return router.currentRoute() == QString::fromLatin1(productImportListRoute); }));
    EXPECT_EQ(stack.currentWidget()->objectName(), QStringLiteral("list"));
    for (int i = 0; i < 3; ++i) QTest::qWait(0);
}

TEST(ProductImportDraftRoute, withoutADocumentTheRouteShowsAnEmptyPage) {
    ServiceLocator locator;
    ActiveSession session;
    QStackedWidget stack;
    AppRouter router(stack, &session);
    std::unique_ptr<QWidget> shown(makeProductImportDraftRoute(router, locator, QVariant()));
    EXPECT_EQ(dynamic_cast<::marvo::product_import::ProductImportDraftPage*>(shown.get()), nullptr);
}

}  // namespace
}  // namespace marvo::test::draft_route_test
