/*
 * Drives the receipt list page with real clicks and typed keys in a shown window, over a real
 * database and controller. Each test builds the window, which waits for the first load, then acts
 * on widgets found by object name and waits for the controller's state, the database or a visible
 * message to follow. Opening a document is replaced by a callback that records it, so the document
 * page itself isn't needed. Language and style sheet are global to the application, so tests set
 * the language they rely on before building the window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTest>

#include "core/database_sqlite/daos/user_dao.h"
#include "core/di/service_locator.h"
#include "core/presentation/app_router.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "features/main_window/presentation/side_navigation_bar.h"
#include "features/product_import/di/product_import_routes.h"
#include "shared/presentation/text_fields/search_option.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "features/product_import/presentation/product_import_page.h"
#include "features/product_import/presentation/widgets/product_import_filter_panel.h"
#include "features/product_import/presentation/widgets/product_import_info_sheet.h"
#include "features/product_import/presentation/widgets/product_import_table.h"
#include "product_import_fixture.h"
#include "support/number_field_cases.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "support/markup_names.h"
#include "support/window_sizes.h"

namespace marvo::test::product_import::list_page_test {
namespace {

// The assertions leave this helper alone, not the test that called it. Disabled widgets are
// refused first, because a click on one would do nothing and the failure would show up later,
// somewhere less clear.
void press(QWidget* w) {
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->isEnabled());
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// The list page in a window over a real database: two drafts and an accepted receipt of two shops.
struct PageWindow : ReceiptFixture {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Owned by the window as its child, so it is not deleted separately.
    ProductImportPage* page = nullptr;
    std::shared_ptr<ProductImportListBloc> bloc;
    std::vector<ProductImportEntity> opened;
    bool acceptOnOpen = false;

    // `besideMenu`: the page stands where the main window puts it, beside the opened side menu.
    explicit PageWindow(bool withDocuments = true, bool allowed = true, bool besideMenu = false) {
        grant(allowed);
        UserSnapshot user;
        user.id = QStringLiteral("user-1");
        user.firstName = QStringLiteral("Ali");
        user.currentShopId = kShop;
        runSync(db->dao<UserDao>().put(user));
        shops({{kShop, QStringLiteral("Central")}, {kOtherShop, QStringLiteral("North market")}});
        // Numbers go 1, 2, 3 to d1, a1 and d2, so a document made by a test is number 4. The two
        // steps of an hour set the creation times apart and move the clock on for the draft name
        // that is proposed later.
        if (withDocuments) {
            store({aCard("milk"), aCard("bread")});
            draft("d1", QStringLiteral("Dairy"));
            // Supply sum 12 × 8000 = 96,000. The accepted receipt below has 40 × 3000 = 120,000,
            // so a bound of 100,000 falls between the two.
            addLine("d1", "milk", 12, 8000.0, 10000.0);
            clock.advanceMs(3600 * 1000);
            draft("a1", QStringLiteral("Bakery"), kOtherShop);
            addLine("a1", "bread", 40, 3000.0, 4000.0);
            EXPECT_TRUE(runSync(repo->acceptDraft("a1")));
            clock.advanceMs(3600 * 1000);
            draft("d2", QStringLiteral("Spices"));
        }
        // A borrowed pointer with an empty deleter: the repository belongs to the fixture and must
        // outlive the controller's use of it.
        bloc = std::make_shared<ProductImportListBloc>(std::shared_ptr<ProductImportRepository>(repo.get(), [](auto*) {}));
        ProductImportPageParams p;
        // Stands in for the document page: it keeps the document it was given and answers with
        // `acceptOnOpen`, where true says the receipt was accepted while it was open.
        p.open = [this](QWidget*, ProductImportEntity document) -> QCoro::Task<bool> {
            opened.push_back(document);
            const bool accepted = acceptOnOpen;
            co_return accepted;
        };
        // The page takes its time from the fake clock, so texts built from the current time can be
        // checked exactly.
        p.now = [this] { return clock.nowLocal(); };
        window->resize(smallWindow);
        page = new ProductImportPage(bloc, std::move(p), window.get());
        if (besideMenu) {
            auto* menu = new QWidget;
            menu->setObjectName(QStringLiteral("sideMenuStandIn"));
            // The placeholder has the opened menu's full width, and the page's cell takes what is
            // left, the tightest width the columns have to fit.
            menu->setFixedWidth(SideNavigationBar::expandedWidth);
            layout::Row{menu, layout::Cell{page, 1}}.spacing(Space::none).attachTo(window.get());
        } else {
            layout::Column{page}.spacing(Space::none).attachTo(window.get());
        }
        window->show();
        // Without access the wait ends at the denial, as the shops and the till's shop need not
        // arrive. Otherwise rows, shops and the user's current shop must all be there, because
        // tests read them at once.
        EXPECT_TRUE(waitUntil([&] {
            if (!allowed) return bloc->state().access == ProductImportListAccess::denied;
            return !bloc->state().isLoading && bloc->state().shops.size() == 2 && bloc->state().tillShopId == kShop;
        }));
        settle();
    }
    // Sheets and dialogs still open after a failed assertion are closed first. The event loop then
    // turns a few times so that their closing is handled while window, controller and database
    // still exist.
    ~PageWindow() {
        for (auto* sheet : window->findChildren<ModalSheet*>()) sheet->close();
        for (auto* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top)) dialog->reject();
        for (int i = 0; i < 3; ++i) QTest::qWait(0);
    }
    // Several turns of the event loop let work queued by earlier events run too; then sliding
    // panels finish, so positions and pictures are taken at rest.
    void settle() {
        for (int i = 0; i < 5; ++i) QTest::qWait(0);
        waitForSlides(*window);
    }
    template <typename T>
    T* find(const QString& name) const {
        // Hidden widgets are passed over, so nullptr means "not on screen", and tests use it to
        // show that a row or button is absent.
        for (auto* w : window->findChildren<T*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    ProductImportInfoSheet* infoSheet() const {
        // Returns nullptr while no sheet is open; the cast passes a null through. Visibility isn't
        // asked for here.
        return dynamic_cast<ProductImportInfoSheet*>(window->findChild<QWidget*>(QStringLiteral("product-import-info-sheet")));
    }
    CommonAlertDialog* deleteDialog() const {
        // The dialog is looked for below every top-level widget, as it need not be under the
        // test's window. The visibility check keeps a dismissed dialog that still exists from
        // being taken for an open one.
        for (auto* top : QApplication::topLevelWidgets())
            for (auto* d : top->findChildren<CommonAlertDialog*>(QStringLiteral("product-import-delete-dialog")))
                if (d->isVisible()) return d;
        return nullptr;
    }
};

TEST(GoodsReceiptListPage, showsTheListWithItsFilterPanelAndTheCreationSheetReadablyInBothLanguages) {
    qApp->setStyleSheet(AppStyle::styleSheet());
    // Restores the application's style sheet in a destructor, so it also happens when an assertion
    // leaves the test early.
    struct Reset {
        ~Reset() { qApp->setStyleSheet(QString()); }
    } reset;
    for (const char* language : {"ru", "en"}) {
        SCOPED_TRACE(language);
        // Set before the window is built, so the page's texts are created in this language.
        Localization::initialize(QString::fromLatin1(language));
        PageWindow w(true, true, true);
        ASSERT_EQ(w.bloc->state().imports.size(), 3u);
        EXPECT_EQ(w.page->views()->currentName(), QStringLiteral("table"));
        // The number with the document's shop and creation time beside it.
        EXPECT_NE(w.find<QWidget>(QStringLiteral("product-import-row-a1")), nullptr);
        EXPECT_NE(w.find<QWidget>(QStringLiteral("product-import-delete-d1")), nullptr);
        EXPECT_EQ(w.find<QWidget>(QStringLiteral("product-import-delete-a1")), nullptr);  // accepted: no delete
        // The status pill hugs its text and is rounded: its corner is not its fill.
        auto* pill = w.find<QLabel>(QStringLiteral("productImportStatusPill"));
        ASSERT_NE(pill, nullptr);
        // Narrower than its column shows that the pill follows its text instead of filling the
        // cell.
        EXPECT_LT(pill->width(), ProductImportTable::widthsFor(smallWindow.width())[5]);
        const QImage drawn = w.window->grab(QRect(pill->mapTo(w.window.get(), QPoint(0, 0)), pill->size())).toImage();
        // The top left pixel lies outside a rounded corner and shows the background, while the
        // middle of the upper edge shows the fill. Equal colours mean the corner isn't cut.
        EXPECT_NE(drawn.pixelColor(0, 0), drawn.pixelColor(drawn.width() / 2, 1)) << "a square pill";
        w.page->toggleFilter();
        w.settle();
        ASSERT_NE(w.page->filterPanel(), nullptr);
        // Beside the opened side menu every column is seen whole, the creator and the delete
        // button included, without scrolling the table sideways.
        const auto wholeColumns = [&](QSize) {
            // The viewport's rectangle is the part of the table on screen. It and the cells are
            // mapped into window coordinates so that they can be compared.
            auto* viewport = w.window->findChild<QWidget*>(QStringLiteral("productImportTable"))->findChild<QScrollArea*>()->viewport();
            const QRect seen(viewport->mapTo(w.window.get(), QPoint()), viewport->size());
            auto* header = w.find<QWidget>(QStringLiteral("product-import-list-header"));
            ASSERT_NE(header, nullptr);
            // The header label has no name to search by, so it is found by its localized text; if
            // it is missing, the null is reported in the loop below.
            QWidget* creator = nullptr;
            for (auto* l : header->findChildren<QLabel*>())
                if (l->text() == l10n("PRODUCT_IMPORT_COLUMN_CREATED_BY")) creator = l;
            for (QWidget* cell : {creator, w.find<QWidget>(QStringLiteral("product-import-delete-d1"))}) {
                ASSERT_NE(cell, nullptr);
                const QRect at(cell->mapTo(w.window.get(), QPoint()), cell->size());
                // Both edges come from `QRect::right()`, the last pixel inside, so equal values
                // still mean that the cell is wholly seen.
                EXPECT_TRUE(at.left() >= seen.left() && at.right() <= seen.right())
                    << cell->objectName().toStdString() << " " << at.right() << " beyond " << seen.right();
            }
        };
        expectReadableAtBothSizes(*w.window, QStringLiteral("product_import_list_") + QString::fromLatin1(language), {}, wholeColumns);
        // The filter panel is closed again before the sheet opens, so the pictures of the sheet
        // don't include it.
        w.page->toggleFilter();
        press(w.page->createButton());
        ASSERT_TRUE(waitUntil([&] { return w.infoSheet() != nullptr; }));
        w.settle();
        expectReadableAtBothSizes(*w.window, QStringLiteral("product_import_info_sheet_") + QString::fromLatin1(language));
    }
    // The loop ends on whichever language came last; English is set again for the tests that
    // follow.
    Localization::initialize(QStringLiteral("en"));
}

// Document, shop and creator names are drawn as typed, markup and all.
TEST(GoodsReceiptListPage, theListShowsEveryNameAsTyped) {
    const QString document = markupName(0, QStringLiteral("Dairy"));
    const QString central = markupName(2, QStringLiteral("Central"));
    const QString north = markupName(4, QStringLiteral("North"));
    const QString creator = markupName(3, QStringLiteral("Ali Valiyev"));
    forEachLanguageAndSize([&](QSize size, const QString& tail) {
        PageWindow w;
        w.window->resize(size);
        // The shops are renamed after the page is up, so the new names have to reach rows that are
        // already drawn.
        w.shops({{kShop, central}, {kOtherShop, north}});
        w.draft("m1", document);
        // The creator's name is set by a direct update of the stored row. Its apostrophes are
        // doubled to stay inside the SQL text, on a copy, because the captured string is const.
        runSync(w.db->write(QStringList{QStringLiteral("product_imports")}, [creator](Sql& sql) {
            sql.execScript(QStringLiteral("update product_imports set created_by_name = '%1' where id = 'm1'")
                               .arg(QString(creator).replace(u'\'', QStringLiteral("''"))));
        }));
        ASSERT_TRUE(waitUntil([&] {
            const auto& imports = w.bloc->state().imports;
            // The row appears as soon as the draft is made, before its creator is changed, so the
            // wait asks for the new creator as well as the id.
            return std::any_of(imports.begin(), imports.end(), [&](const auto& i) {
                return i.document.id == QStringLiteral("m1") && i.document.createdByName == creator;
            });
        }));
        w.settle();
        const QStringList problems = markupProblems(*w.window, {document, central, north, creator});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
        expectReadableAt(*w.window, size);
        // One picture a language is enough; the checks above run at each size.
        if (size == smallWindow) saveScreen(*w.window, QStringLiteral("product_import_list_markup_") + tail);
    });
}

TEST(GoodsReceiptListPage, createsADocumentFromTheSheetAndOpensIt) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    press(w.page->createButton());
    ASSERT_TRUE(waitUntil([&] { return w.infoSheet() != nullptr; }));
    w.settle();
    auto* sheet = w.infoSheet();
    // The proposed name is built from the clock, which stands at 11:05:03 after the two steps of
    // an hour in the window's setup.
    EXPECT_EQ(sheet->nameField()->text(), ProductImportPage::draftNameAt(w.clock.nowLocal()));
    EXPECT_TRUE(sheet->nameField()->text().contains(QStringLiteral("2026.03.02 11:05:03")));
    auto* edit = sheet->nameField()->lineEdit();
    // The field opens with the proposed name in it, so it is emptied first; otherwise the typed
    // text would be added to that name.
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QStringLiteral("   "));
    EXPECT_TRUE(sheet->submitButton()->params().isDisabled);  // blanks only
    // Typed after the three blanks already in the field, so the name has blanks at both ends, and
    // the opened document shows that both were trimmed.
    QTest::keyClicks(edit, QStringLiteral("Morning delivery  "));
    ASSERT_FALSE(sheet->submitButton()->params().isDisabled);
    press(sheet->submitButton());
    ASSERT_TRUE(waitUntil([&] { return !w.opened.empty(); }));
    EXPECT_EQ(w.opened[0].name, QStringLiteral("Morning delivery"));
    EXPECT_EQ(w.opened[0].number, 4);
    EXPECT_EQ(w.opened[0].shopId, kShop);  // the user's current shop, proposed by the sheet
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().totalCount == 4; }));
}

TEST(GoodsReceiptListPage, opensADocumentByItsNameAndTellsWhenItWasAccepted) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.acceptOnOpen = true;
    auto* name = w.find<QLabel>(QStringLiteral("product-import-open-d1"));
    ASSERT_NE(name, nullptr);
    QTest::mouseClick(name, Qt::LeftButton, {}, name->rect().center());
    ASSERT_TRUE(waitUntil([&] { return w.opened.size() == 1; }));
    EXPECT_EQ(w.opened[0].id, QStringLiteral("d1"));
    ASSERT_TRUE(waitUntil([&] {
        // The message is matched by the text of a label inside a flash bar, so a bar with another
        // message doesn't end the wait.
        for (auto* bar : w.window->findChildren<AppFlashBar*>())
            for (auto* label : bar->findChildren<QLabel*>())
                if (label->text() == l10n("PRODUCT_IMPORT_ACCEPT_SUCCESS")) return true;
        return false;
    }));
}

TEST(GoodsReceiptListPage, deletesADraftOnlyOnceConfirmed) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    press(w.find<QWidget>(QStringLiteral("product-import-delete-d2")));
    ASSERT_TRUE(waitUntil([&] { return w.deleteDialog() != nullptr; }));
    press(w.deleteDialog()->cancelButton());
    // Gives a deletion wrongly started by Cancel time to run before the database is asked;
    // checking at once would pass either way.
    for (int i = 0; i < 5; ++i) QTest::qWait(0);
    EXPECT_TRUE(w.header("d2").has_value());
    press(w.find<QWidget>(QStringLiteral("product-import-delete-d2")));
    ASSERT_TRUE(waitUntil([&] { return w.deleteDialog() != nullptr; }));
    press(w.deleteDialog()->confirmButton());
    // Three documents become two. The row's widget is looked for after settling, since the table
    // is redrawn later than the state changes.
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().totalCount == 2; }));
    EXPECT_FALSE(w.header("d2").has_value());
    w.settle();
    EXPECT_EQ(w.find<QWidget>(QStringLiteral("product-import-row-d2")), nullptr);
}

TEST(GoodsReceiptListPage, theFilterPanelAppliesTypedBoundsAndResets) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.page->toggleFilter();
    w.settle();
    auto* panel = w.page->filterPanel();
    ASSERT_NE(panel, nullptr);
    // Nothing is typed and no filter is in force, so there is neither anything to apply nor
    // anything to reset.
    EXPECT_TRUE(panel->resetButton()->params().isDisabled);
    EXPECT_TRUE(panel->applyButton()->params().isDisabled);
    auto* from = panel->findChild<CustomTextField*>(QStringLiteral("product-import-filter-sum-from"));
    ASSERT_NE(from, nullptr);
    // The blank is read as a thousands separator, giving 100000. Typing alone changes the pending
    // filter; the list follows after Apply.
    QTest::keyClicks(from->lineEdit(), QStringLiteral("100 000"));
    EXPECT_EQ(panel->pending().supplySumFrom, 100000.0);
    press(panel->applyButton());
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.supplySumFrom == 100000.0 && !w.bloc->state().isLoading; }));
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().totalCount == 1; }));  // 40 × 3000 in the bakery's receipt
    EXPECT_EQ(w.bloc->state().imports[0].document.id, QStringLiteral("a1"));
    // The pending filter now equals the one in force, so Apply is off again until something
    // changes.
    EXPECT_TRUE(panel->applyButton()->params().isDisabled);
    press(panel->resetButton());
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.isEmpty() && w.bloc->state().totalCount == 3; }));
    // Reset has to empty the field as well as the filter, or the panel would show a bound that no
    // longer applies.
    EXPECT_EQ(from->text(), QString());
    // A lone decimal point holds no digits and so gives no bound, not a bound of 0.
    EXPECT_EQ(ProductImportSumRangeField::boundOf(QStringLiteral(".")), std::nullopt);
}

// The supply sum's bound typed with the table of texts an amount field meets: the number typed is
// the bound Apply hands over; any other text (a minus among them: the sum has none) stays as
// typed, is said as it is typed, and nothing is applied of it.
TEST(GoodsReceiptListPage, aSupplySumBoundIsTheNumberTypedOrSaysWhyNot) {
    Localization::initialize(QStringLiteral("en"));
    for (const auto& c : numberFieldCases()) {
        SCOPED_TRACE(c.name);
        // A fresh window for each case, so that neither typed text nor an applied filter carries
        // over to the next.
        PageWindow w;
        w.page->toggleFilter();
        w.settle();
        auto* panel = w.page->filterPanel();
        ASSERT_NE(panel, nullptr);
        typeCase(panel->findChild<CustomTextField*>(QStringLiteral("product-import-filter-sum-from"))->lineEdit(), c.text);
        // Cases that yield a number are applied and compared with the filter, then the loop goes
        // on. What follows is for texts that must be refused.
        if (const auto taken = takenFrom(c, 0)) {
            press(panel->applyButton());
            ASSERT_TRUE(waitUntil([&] { return w.bloc->state().filter.supplySumFrom == taken; }));
            continue;
        }
        EXPECT_TRUE(panel->applyButton()->params().isDisabled) << "nothing to apply";
        const QString refusal = refusalTextFrom(c, 0);
        // The refusal has to appear from the typing alone, as nothing is pressed in this branch.
        ASSERT_TRUE(waitUntil([&] {
            for (auto* bar : w.page->window()->findChildren<AppFlashBar*>())
                if (bar->message() == refusal) return true;
            return false;
        }));
        // Pending work is let through first, so a bound taken over late would still be seen by the
        // two checks.
        w.settle();
        EXPECT_FALSE(panel->pending().supplySumFrom);
        EXPECT_FALSE(w.bloc->state().filter.supplySumFrom) << "nothing applied";
    }
}

TEST(GoodsReceiptListPage, anEmptyListSaysWhetherASearchFoundNothing) {
    Localization::initialize(QStringLiteral("en"));
    // No documents at all gives the "empty" view; a search without matches must switch to
    // "notFound", although the list has no rows in either case.
    PageWindow w(false);
    EXPECT_EQ(w.page->views()->currentName(), QStringLiteral("empty"));
    QTest::keyClicks(w.page->searchBar()->field()->lineEdit(), QStringLiteral("zzz"));
    // The search text reaches the state some time after the keys, so the wait asks for the whole
    // text and for the end of its load.
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().search == QStringLiteral("zzz") && !w.bloc->state().isLoading; }));
    w.settle();
    EXPECT_EQ(w.page->views()->currentName(), QStringLiteral("notFound"));
}

TEST(GoodsReceiptListPage, withoutCatalogOperationsThePageListsNothingAndOffersNoCreation) {
    Localization::initialize(QStringLiteral("en"));
    // The documents are stored although access is denied, so the missing row comes from the denial
    // and not from an empty database.
    PageWindow w(true, false);
    w.settle();
    EXPECT_EQ(w.page->views()->currentName(), QStringLiteral("denied"));
    EXPECT_TRUE(w.page->createButton()->params().isDisabled);
    EXPECT_EQ(w.find<QWidget>(QStringLiteral("product-import-row-d1")), nullptr);
}

TEST(GoodsReceiptListPage, aShopChosenAndRemovedInTheFilterLeavesNothingToApply) {
    Localization::initialize(QStringLiteral("en"));
    PageWindow w;
    w.page->toggleFilter();
    w.settle();
    auto* panel = w.page->filterPanel();
    panel->shopPicker()->select({kOtherShop, QStringLiteral("North market"), std::nullopt});
    EXPECT_EQ(panel->pending().shopId, kOtherShop);
    EXPECT_FALSE(panel->applyButton()->params().isDisabled);
    EXPECT_FALSE(panel->resetButton()->params().isDisabled);
    // Clearing the choice must bring the pending filter back to empty, not leave a blank shop id
    // in it, because both buttons depend on that.
    panel->shopPicker()->clear();
    EXPECT_TRUE(panel->pending().isEmpty());
    EXPECT_TRUE(panel->applyButton()->params().isDisabled);
    EXPECT_TRUE(panel->resetButton()->params().isDisabled);
    panel->statusPicker()->select({QStringLiteral("accepted"), l10n("PRODUCT_IMPORT_STATUS_ACCEPTED"), std::nullopt});
    press(panel->applyButton());
    // Of the three documents a1 alone was accepted, so the status filter leaves one row.
    ASSERT_TRUE(waitUntil([&] { return w.bloc->state().totalCount == 1 && !w.bloc->state().isLoading; }));
    EXPECT_EQ(w.bloc->state().imports[0].document.id, QStringLiteral("a1"));
}

// Until the document page fills the seam, opening a document is told in the log once.
TEST(GoodsReceiptListTable, theGrowingColumnsShareTheSpareWidth) {
    // The columns need at least 1040 together, so a request for 1000 still gives 1040, and the
    // table is then wider than the space it was given.
    const auto base = ProductImportTable::widthsFor(1000);
    EXPECT_EQ(ProductImportTable::tableWidthOf(base), 1040);
    EXPECT_EQ(base, ProductImportTable::widthsFor(1040));
    const auto wide = ProductImportTable::widthsFor(1240);
    EXPECT_EQ(ProductImportTable::tableWidthOf(wide), 1240);
    // At 1240 there are 200 to spare, shared equally by four columns at 50 each. Columns are
    // counted from 0, and column 0 keeps its width.
    for (const int grown : {1, 2, 4, 7}) EXPECT_EQ(wide[std::size_t(grown)], base[std::size_t(grown)] + 50);
    EXPECT_EQ(wide[0], base[0]);
}

}  // namespace
}  // namespace marvo::test::product_import::list_page_test
