/*
 * Puts the real integrations pages, blocs and repositories into a till-sized window and answers
 * their requests from routes on the fake server. The routes share two fields, installed and
 * stored: activation and deactivation switch the first, a PUT replaces the second, and later GETs
 * report both, so a test sees its own writes come back. Opening the catalogue or the details swaps
 * the page in the window, and the pages call each other's opener. Sheets and dialogs appear
 * asynchronously, so tests poll the lookup helpers until they return something.
 */
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>
#include <QVBoxLayout>

#include "core/shared_ui/styles/app_style.h"
#include "features/integrations/presentation/application_details_page.h"
#include "features/integrations/presentation/applications_page.h"
#include "features/integrations/presentation/connected_shops_sheet.h"
#include "features/integrations/presentation/marvo_pay_onboarding_sheet.h"
#include "features/main_window/public/shop_repository.h"
#include "integrations_fixture.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/window_sizes.h"

namespace marvo::test {

// Hands out the shops set in its public field without sending a request.
class ListedShops final : public ShopRepository {
public:
    std::vector<ShopEntity> shops;
    QCoro::Task<std::vector<ShopEntity>> getShops() override {
        std::vector<ShopEntity> copy = shops;  // co_return of a member would move it away
        co_return copy;
    }
};

inline ShopEntity listedShop(const char* id, const QString& name) {
    ShopEntity s;
    s.id = QString::fromLatin1(id);
    s.name = name;
    return s;
}

// The integrations screens in a window of the till's size, over the real repositories and the
// fake back office; the catalogue reports the application installed once it was activated.
struct IntegrationsUi : IntegrationsFixture {
    QWidget window;
    QVBoxLayout* box = new QVBoxLayout(&window);
    // The repositories are members of the base fixture, so the deleter does nothing: a shared_ptr
    // that deleted them would free memory it doesn't own. Base members are destroyed after those
    // of this struct, so they outlive the window and its pages.
    std::shared_ptr<ApplicationsRepository> apps{&applications, [](ApplicationsRepository*) {}};
    std::shared_ptr<MarvoPayOnboardingRepository> shopsAtService{&onboarding, [](MarvoPayOnboardingRepository*) {}};
    std::shared_ptr<ListedShops> shopList = std::make_shared<ListedShops>();
    // These turn null by themselves once a replaced page has been deleted, which is why tests
    // check them before use.
    QPointer<ApplicationsPage> cataloguePage;
    QPointer<ApplicationDetailsPage> details;
    bool installed = false;
    Json stored = Json::array();

    explicit IntegrationsUi(bool russian = false) {
        qApp->setStyleSheet(AppStyle::styleSheet());
        box->setContentsMargins(0, 0, 0, 0);
        window.resize(smallWindow);
        const QString shopA = russian ? QStringLiteral("Магазин на Чиланзаре") : QStringLiteral("Chilanzar shop");
        const QString shopB = russian ? QStringLiteral("Магазин у Юнусабада") : QStringLiteral("Yunusabad shop");
        shopList->shops = {listedShop("S1", shopA), listedShop("S2", shopB)};
        // The lambda reads installed at each request, so the answer follows the current state and
        // not the one at construction.
        server.route("GET", catalogue_path(), [this](const SeenRequest&) {
            return FakeReply::json({{"applications", Json::array({marvoPayEntry(installed ? 1 : 0, installed ? "2026-12-18T21:30:00Z" : nullptr)})},
                                    {"count", 1}});
        });
        server.route("POST", activatePath, [this](const SeenRequest&) {
            installed = true;
            return FakeReply::json(Json::object());
        });
        server.route("POST", deactivatePath, [this](const SeenRequest&) {
            installed = false;
            return FakeReply::json(Json::object());
        });
        // The service keeps what the wizard writes.
        server.route("GET", onboardingPath, [this](const SeenRequest&) { return FakeReply::json({{"shops", stored}}); });
        server.route("PUT", onboardingPath, [this](const SeenRequest& r) {
            stored = r.json()["shops"];
            return FakeReply::json(Json::object());
        });
        // Typed keys need a focused field, and focus needs an active window. The result is
        // ignored, so a platform that doesn't activate the window costs only the wait.
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    // The style sheet belongs to the whole application and would otherwise carry over into later
    // tests.
    ~IntegrationsUi() { qApp->setStyleSheet(QString()); }
    static QString catalogue_path() { return ::marvo::test::catalogue; }

    void show(QWidget* page) {
        // takeAt hands over the layout item, which must be deleted here. The widget is deleted
        // later because this may run inside a callback of the very page being replaced, as when a
        // card opens the details.
        while (QLayoutItem* item = box->takeAt(0)) {
            if (item->widget()) item->widget()->deleteLater();
            delete item;
        }
        box->addWidget(page);
    }
    void openCatalogue() {
        auto bloc = std::make_shared<ApplicationsBloc>(apps);
        bloc->add(ApplicationsLoadEvent{});
        cataloguePage = new ApplicationsPage(bloc, [this](const ApplicationEntity& a) { openDetails(a); });
        show(cataloguePage);
    }
    void openDetails(const ApplicationEntity& a) {
        auto bloc = std::make_shared<ApplicationDetailsBloc>(a, shopsAtService, apps, shopList);
        // The page calls this whenever it needs a wizard. It gets a new bloc over the same
        // repositories, so its writes reach stored.
        auto wizard = [this](const QString& id, std::vector<ShopEntity> shops) {
            return std::make_shared<MarvoPayOnboardingBloc>(id, shopsAtService, apps, std::move(shops));
        };
        details = new ApplicationDetailsPage(bloc, wizard, [this] { openCatalogue(); });
        show(details);
    }

    // The views have no meta-object of their own: they are told apart by their C++ type.
    template <typename T>
    static T* find(QWidget* root) {
        // Searches the descendants at any depth, but not root itself, and returns the first match.
        for (auto* w : root->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(w)) return found;
        return nullptr;
    }
    template <typename T>
    T* sheetContent() {
        // A hidden sheet is passed over, so null means that no visible sheet holds a T, whether it
        // is closed or not shown yet.
        for (auto* sheet : window.findChildren<ModalSheet*>())
            if (auto* found = find<T>(sheet); found && sheet->isVisible()) return found;
        return nullptr;
    }
    // The sheet holding `content` has slid into place.
    bool settled(QWidget* content) { return sheetSettled(ModalSheet::of(content)); }
    template <typename T>
    T* dialogContent() {
        // A dialog is a window of its own but still a child object of this one, so it is found
        // here.
        for (auto* dialog : window.findChildren<QDialog*>())
            if (auto* found = find<T>(dialog); found && dialog->isVisible()) return found;
        return nullptr;
    }
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    // Sends real key presses and doesn't clear the field first, so a test that replaces text has
    // to empty it itself.
    static void type(CustomTextField* field, const QString& text) {
        field->lineEdit()->setFocus();
        QTest::keyClicks(field->lineEdit(), text);
    }
};

}  // namespace marvo::test
