/*
 * Opens the catalogue route over a test database and follows a card from the grid to its details
 * and, when it was refused, on to the edit form and back. CatalogWithRefusedCard prepares the data
 * first, then registers the services, and only then builds the page from them. The grid and the
 * sheets change some time after a click, so the tests poll for the expected state before they act
 * on it.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPropertyAnimation>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/di/service_locator.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "features/catalog/di/catalog_routes.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/product_card/presentation/edit/edit_product_page.h"
#include "product_card_fixture.h"
#include "shared/domain/outbound_status.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

namespace marvo::test::catalog_correction_test {
namespace {

using namespace product_card;

QString s(const char* text) { return QString::fromUtf8(text); }

// Lends an object the fixture owns to code that wants a shared pointer. The deleter does nothing,
// so the object must outlive all copies of the pointer.
template <typename T>
std::shared_ptr<T> borrowed(T& object) {
    return std::shared_ptr<T>(&object, [](T*) {});
}

// The assertion leaves only this helper, not the calling test, so the tests assert on their own
// pointers before they click.
void click(QWidget* w) {
    ASSERT_NE(w, nullptr);
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}


// Answers with whatever the test put into `snapshot`. Nothing here sends anything through the
// stream, so a status has to be set before the page is built.
class FixedStatuses final : public OutboundStatusSnapshots {
public:
    OutboundStatusSnapshot snapshot;
    [[nodiscard]] OutboundStatusSnapshot current() const override { return snapshot; }
    [[nodiscard]] Stream<OutboundStatusSnapshot> snapshots() const override { return {}; }
};

// The refused and the unrefused card are both shown under this same grant, so a missing correction
// button cannot be put down to a missing permission.
UserPermissionsSnapshot mayEditProducts() {
    PermissionNodeSnapshot edit;
    edit.slug = s("product-edit");
    edit.isActive = true;
    PermissionSectionSnapshot section;
    section.key = s("products");
    section.permissions = {edit};
    UserPermissionsSnapshot permissions;
    permissions.sections = {section};
    return permissions;
}

// The route "/catalog" as the session composes it, over a real database holding one card the
// back office refused and the fake back office on loopback.
struct CatalogWithRefusedCard {
    // The order of the members matters: they are destroyed from the last to the first, so the
    // window and its page go before the locator, and the locator before the statuses and the
    // database it only borrows.
    CardFixture f;
    QString id;
    FixedStatuses statuses;
    ServiceLocator locator;
    QWidget window;
    CatalogPage* page = nullptr;

    explicit CatalogWithRefusedCard(bool refused, const char* locale = "en", QSize size = smallWindow) {
        // Style and language are set for the whole application before any widget is built, so the
        // page is created with both in place.
        qApp->setStyleSheet(AppStyle::styleSheet());
        Localization::initialize(s(locale));
        f.addShops({aShop(s("S1"), s("Main"))});
        runSync(f.storage->setCurrentShopId(s("S1")));
        runSync(f.t.db->dao<UserPermissionsDao>().replace(mayEditProducts()));
        id = runSync(f.repo->createProduct(aCard(), s("S1"), true, {}, false)).product.id.value_or(QString());
        // A refusal is set in two places, through the fixture's park and as a failed status in the
        // snapshot. Without it neither is touched, and the card stays as its creation left it.
        if (refused) {
            f.park(id);
            statuses.snapshot.set(OutboundEntityKind::product, id, OutboundEntityStatus::failed);
        }
        locator.registerSingleton<MarvoSqliteDatabase>(borrowed(*f.t.db));
        locator.registerSingleton<LocalStorage>(borrowed(*f.storage));
        locator.registerSingleton<ProductsApiClient>(borrowed(*f.products));
        locator.registerSingleton<OutboundIntentService>(borrowed(f.intents));
        locator.registerSingleton<OutboundStatusSnapshots>(borrowed<OutboundStatusSnapshots>(statuses));
        // The cast gives null if the route builds another kind of widget, which the tests check
        // through `page`. The layout below makes the window the page's parent and so its owner.
        page = dynamic_cast<CatalogPage*>(makeCatalogRoute(locator, {}));
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(page);
        window.resize(size);
        window.show();
    }
    // Runs while the members still exist: open sheets are closed and waited for here, so that none
    // is still on screen when the window, the services and the database go.
    ~CatalogWithRefusedCard() {
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        waitUntil([&] {
            for (auto* sheet : window.findChildren<ModalSheet*>())
                if (sheet->isVisible()) return false;
            return true;
        });
    }

    // The name in the grid's first row. It is empty while there is no page or no row, so it can be
    // polled from the start.
    [[nodiscard]] QString firstName() const {
        if (!page || page->model()->rowCount() == 0) return {};
        return page->model()->data(page->model()->index(0, page->model()->columnOf(CatalogColumnType::name)), Qt::DisplayRole).toString();
    }
    ProductDetailsSheet* openDetails() {
        QTableView* table = page->table();
        // visualRect answers in the viewport's coordinates, so the clicks below go to the viewport
        // and not to the table itself.
        const QPoint at = table->visualRect(page->model()->index(0, page->model()->columnOf(CatalogColumnType::name))).center();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, at);
        ProductDetailsSheet* sheet = nullptr;
        // Waits for the sheet to come to rest, since a click aimed at a button of a moving sheet
        // could miss it. The result of the wait is not passed on: after a timeout the caller gets
        // what the last poll found, null if there was no sheet.
        waitUntil([&] {
            sheet = window.findChild<ProductDetailsSheet*>();
            return sheet && sheet->isVisible() && sheetSettled(ModalSheet::of(sheet));
        });
        return sheet;
    }
    // Finds a visible widget of type T anywhere in the window. Hidden ones are passed over, so a
    // sheet that is closed but not yet deleted counts as gone.
    template <typename T>
    T* shownSheet() {
        for (auto* widget : window.findChildren<QWidget*>())
            if (auto* found = dynamic_cast<T*>(widget); found && found->isVisible()) return found;
        return nullptr;
    }
};

// The catalogue's details of a refused card lead to its correction; once saved, the grid shows
// the corrected card.
TEST(CatalogCorrection, aRefusedCardIsCorrectedFromItsDetailsAndTheCatalogueShowsIt) {
    CatalogWithRefusedCard c(true);
    ASSERT_NE(c.page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.firstName() == s("Green tea 100 g"); }, 10000));
    ProductDetailsSheet* details = c.openDetails();
    ASSERT_NE(details, nullptr);
    auto* correct = details->findChild<QWidget*>(s("productDetailsCorrect"));
    ASSERT_NE(correct, nullptr);
    ASSERT_TRUE(correct->isVisible());
    expectReadableAt(c.window, smallWindow);
    click(correct);

    EditProductPage* edit = nullptr;
    // The form must be visible, at rest and filled with the stored name, so that the typing below
    // replaces that name and does not land in a form still loading.
    ASSERT_TRUE(waitUntil([&] {
        edit = c.shownSheet<EditProductPage>();
        return edit && sheetSettled(ModalSheet::of(edit)) && edit->nameField()->lineEdit()->text() == s("Green tea 100 g");
    }, 10000));
    EXPECT_EQ(c.shownSheet<ProductDetailsSheet>(), nullptr);  // the details made way
    // The old name is selected so that the first key replaces it; otherwise the new text would be
    // mixed into it.
    edit->nameField()->lineEdit()->selectAll();
    QTest::keyClicks(edit->nameField()->lineEdit(), s("Black tea"));
    click(edit->saveButton());

    // The save is followed in three places: the form closes, the grid shows the new name, and the
    // stored card holds it too.
    ASSERT_TRUE(waitUntil([&] { return c.shownSheet<EditProductPage>() == nullptr; }, 10000));
    ASSERT_TRUE(waitUntil([&] { return c.firstName() == s("Black tea"); }, 10000));
    EXPECT_EQ(c.f.stored(c.id)->product().name, s("Black tea"));
}

// A card on its way or delivered is the back office's to change: its details offer no correction.
TEST(CatalogCorrection, aCardNotRefusedOffersNoCorrection) {
    CatalogWithRefusedCard c(false);
    ASSERT_NE(c.page, nullptr);
    ASSERT_TRUE(waitUntil([&] { return c.firstName() == s("Green tea 100 g"); }, 10000));
    ProductDetailsSheet* details = c.openDetails();
    ASSERT_NE(details, nullptr);
    auto* correct = details->findChild<QWidget*>(s("productDetailsCorrect"));
    ASSERT_NE(correct, nullptr);
    // The button exists in these details as well and is only hidden, so the test looks at its
    // visibility and not at its absence.
    EXPECT_FALSE(correct->isVisible());
}

TEST(CatalogCorrectionScreens, theDetailsOfARefusedCardAreReadableInRussianAndEnglishAtBothTillSizes) {
    for (const char* locale : {"ru", "en"}) {
        for (const QSize size : {smallWindow, largeWindow}) {
            SCOPED_TRACE(std::string(locale) + " " + std::to_string(size.width()));
            // Language and size are fixed when the fixture is built, so each of the four
            // combinations gets a fresh database, window and page.
            CatalogWithRefusedCard c(true, locale, size);
            ASSERT_TRUE(waitUntil([&] { return c.firstName() == s("Green tea 100 g"); }, 10000));
            ASSERT_NE(c.openDetails(), nullptr);
            expectReadableAt(c.window, size);
            saveScreen(c.window, QStringLiteral("catalog_details_refused_%1_%2").arg(s(locale)).arg(size.width()));
        }
    }
    Localization::initialize(s("en"));
}

}  // namespace
}  // namespace marvo::test::catalog_correction_test
