/*
 * Builds the catalogue page over a small stored catalogue and drives it with mouse and key events,
 * so that tests see what a cashier would. The constructor stores permissions, makes the
 * controllers, queues the first loads and shows the window; the helpers then click or type and
 * read the result from the table model, the widgets or the controllers' state. Work goes on in the
 * event loop after an event is sent, so helpers whose result comes later wait for it with a time
 * limit. A test should wait for the first rows with shows before it acts on the grid.
 */
#pragma once

// The catalogue page with real widgets over the small catalogue of catalog_fixture.h, in a window
// of the smaller till size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPropertyAnimation>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "catalog_fixture.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/utils/extensions/format_number.h"
#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/catalog_reference_daos.h"
#include "features/catalog/presentation/catalog_filter_panel.h"
#include "features/catalog/presentation/catalog_page.h"
#include "features/catalog/presentation/catalog_table_model.h"
#include "features/catalog/presentation/product_details_sheet.h"
#include "features/catalog/presentation/table_settings_dialog.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/pagination/pagination_widget.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/multi_selectable_search.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/widgets/custom_cached_network_image.h"
#include "support/readable_text.h"
#include "support/screen_files.h"
#include "support/window_sizes.h"

namespace marvo::test {

// A product picture the image cache already holds, so that nothing is fetched.
inline void keepPicture(const QString& url, QColor colour) {
    // The path comes from the cache's own naming, so a later look-up of the same url finds this
    // file.
    const QString file = ImageCache::fileFor(url);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QImage image(64, 64, QImage::Format_ARGB32);
    image.fill(colour);
    // The format is named because the cache file's name need not end in one Qt knows. A failed
    // assertion leaves only this function; the calling test carries on with the failure recorded.
    ASSERT_TRUE(image.save(file, "PNG"));
}


struct CatalogUi {
    // Members are destroyed from the last to the first: the window and the page in it go before
    // the controllers, and this data, which they all read, goes last. Keep it at the top.
    CatalogFixture data;
    // Shares no ownership: the pointer aims at the repository inside data with an empty owner, so
    // releasing it deletes nothing. It is good only while data lives.
    std::shared_ptr<CatalogRepositoryImpl> repo{std::shared_ptr<CatalogRepositoryImpl>(), &data.repo};
    CatalogControllers controllers;
    // The grid's controller, and those beside it.
    std::shared_ptr<CatalogBloc> bloc;
    std::shared_ptr<CatalogColumnsBloc> columns;
    std::shared_ptr<CatalogExportBloc> exports;
    std::shared_ptr<CatalogScalesBloc> scales;
    // Read each time the page asks for a file, so a test sets it before starting an export. Left
    // empty, it stands for a dialog closed without a choice.
    std::optional<QString> saveAnswer;
    std::vector<SaveFileRequest> asked;  // what the save dialog was asked, in order
    QWidget window;
    // Belongs to the window once it is in the layout, and is not deleted here.
    CatalogPage* page = nullptr;

    // With `scales` the company has the scales integration on and the page uploads to them.
    // `shopClock` stamps the export's file name.
    explicit CatalogUi(const Grants& grants = everyCatalogPermission, std::shared_ptr<ShtrihScalesRepository> labelScales = {},
                       ShopClock shopClock = ShopClock()) {
        qApp->setStyleSheet(AppStyle::styleSheet());
        // Permissions and the scales integration are stored before the controllers and the page
        // are made, so both start from these settings.
        storePermissions(*data.t.db, grants);
        if (labelScales) storeScalesIntegration(*data.t.db, 1);
        controllers = makeCatalogControllers(repo, CatalogOpening{{}, CatalogTableScope{"c1", "s1"}, false, labelScales});
        bloc = controllers.grid;
        columns = controllers.columns;
        exports = controllers.exports;
        scales = controllers.scales;
        columns->add(LoadTableSettings{});
        bloc->add(GetCatalogProducts{CatalogSearchFilter{}});
        // The page keeps a callback that holds this object's address, so a CatalogUi must stay
        // where it was made and not be copied or moved.
        page = new CatalogPage(
            controllers,
            [this](SaveFileRequest request) -> QCoro::Task<std::optional<QString>> {
                asked.push_back(std::move(request));
                co_return saveAnswer;
            },
            std::move(shopClock));
        if (labelScales) page->setLabelScales([labelScales] { return labelScales; });
        auto* box = new QVBoxLayout(&window);
        box->setContentsMargins(0, 0, 0, 0);
        box->addWidget(page);
        window.resize(smallWindow);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowActive(&window);
    }
    ~CatalogUi() {
        // An open sheet is closed as the cashier would, so that the page's wait for it ends.
        for (auto* sheet : window.findChildren<ModalSheet*>()) sheet->close();
        // Closing a sheet does not remove it at once; the wait lets the event loop finish that,
        // for at most 2000 ms, while the controllers are still open. Closing them first would take
        // them away from a page still waiting on its sheet.
        waitUntil([&] { return window.findChildren<ModalSheet*>().isEmpty(); }, 2000);
        controllers.close();
    }

    [[nodiscard]] std::vector<QString> shownNames() const {
        std::vector<QString> names;
        // When the name column is not in the table the index is raised to 0, and the list then
        // holds the texts of the first column.
        const int column = std::max(0, page->model()->columnOf(CatalogColumnType::name));
        for (int row = 0; row < page->model()->rowCount(); ++row)
            names.push_back(page->model()->data(page->model()->index(row, column), Qt::DisplayRole).toString());
        return names;
    }
    bool shows(std::vector<QString> names) {
        // Rows alone are not enough, since the old ones may match while a new request is still
        // running; the status has to be success as well. Gives false when the time runs out.
        return waitUntil([&] {
            return shownNames() == names && bloc->state().productsStatus == RequestStatus::success;
        });
    }
    template <typename T>
    T* find(const QString& name) const {
        return window.findChild<T*>(name);
    }
    QList<QWidget*> tabs() const { return find<PageTabSelection>(QStringLiteral("catalogTabs"))->tabWidgets(); }
    // The point is in the widget's own coordinates, which is why rect is used and not geometry.
    static void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    static void click(QWidget* w, QPoint at) { QTest::mouseClick(w, Qt::LeftButton, {}, at); }
    // Double-clicks the grid's row of the product named `name` and waits for its details sheet.
    ProductDetailsSheet* openDetails(const QString& name) {
        // Does not wait for the row: a name not shown now gives null with no failure recorded, so
        // call shows first.
        const auto names = shownNames();
        const auto at = std::find(names.begin(), names.end(), name);
        if (at == names.end()) return nullptr;
        QTableView* table = page->table();
        const QRect cellRect =
            table->visualRect(page->model()->index(int(at - names.begin()), std::max(0, page->model()->columnOf(CatalogColumnType::name))));
        // Cell rectangles are in viewport coordinates, so the clicks go to the viewport and not to
        // the table, whose origin is shifted by its header.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cellRect.center());
        ProductDetailsSheet* sheet = nullptr;
        const bool opened = waitUntil([&] {
            // Cleared on every try, so that a sheet found earlier and deleted since is not used
            // again. The name is compared because another product's sheet may still be among the
            // window's children.
            sheet = nullptr;
            for (auto* shown : window.findChildren<ProductDetailsSheet*>())
                if (shown->isVisible() && shown->findChild<QLabel*>(QStringLiteral("productDetailsName"))->text() == name)
                    sheet = shown;
            return sheet && sheetSettled(ModalSheet::of(sheet));
        });
        // "sheet 1" means the right sheet appeared but did not settle in time, "sheet 0" that it
        // was not found.
        if (!opened) ADD_FAILURE() << "sheet " << (sheet != nullptr) << " holders " << window.findChildren<ModalSheet*>().size() << " at " << cellRect.center().x() << "," << cellRect.center().y();
        return opened ? sheet : nullptr;
    }
    // The sheet of what the grid shows now.
    [[nodiscard]] CatalogSheetOrder sheet() const { return catalogSheetOf(bloc->state(), columns->state()); }
    // Hidden dialogs may still be children of the window, so being found is not enough to count as
    // open.
    [[nodiscard]] TableSettingsDialog* visibleSettings() const {
        for (auto* shown : window.findChildren<TableSettingsDialog*>())
            if (shown->isVisible()) return shown;
        return nullptr;
    }
    // The filter button under the page title, and the panel it opens (none while closed).
    CatalogFilterPanel* toggleFilter() {
        click(find<PageSearchBar>(QStringLiteral("catalogSearch"))->filterButton());
        // The target is the opposite of the state read here, which relies on the click's event not
        // having been handled yet. A closed panel gives open = true, and the wait below ends when
        // the state agrees.
        const bool open = !bloc->state().filterOpen;
        if (!waitUntil([&] { return bloc->state().filterOpen == open; })) return nullptr;
        // The button's chevron has turned when the panel is drawn.
        auto* button = find<PageSearchBar>(QStringLiteral("catalogSearch"))->filterButton();
        // The exact comparison holds only at the end of the turn: 0.5 for open, 0.0 for closed.
        if (!waitUntil([&] { return button->chevronTurn() == (open ? 0.5 : 0.0); })) return nullptr;
        // Null is also the answer after a successful close, so only a caller that opens the panel
        // can take null as a failure.
        return open ? find<CatalogFilterPanel>(QStringLiteral("catalogFilterPanel")) : nullptr;
    }
    // Types the name of an offered entry into the panel's picker and takes it with Enter.
    static void pick(CatalogFilterPanel* panel, const QString& picker, const QString& name) {
        // The picker must exist under this object name, and the entry must already be on offer
        // when Enter is pressed.
        auto* edit = panel->findChild<MultiSelectableSearch*>(picker)->field()->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, name);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // Keys are sent one by one, so the field's handling of typed text runs as it would for a
    // cashier. Text already there is not cleared first.
    static void type(CatalogFilterPanel* panel, const QString& field, const QString& text) {
        auto* edit = panel->findChild<CustomTextField*>(field)->lineEdit();
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    static bool enabled(CatalogFilterPanel* panel, const char* name) {
        // Reads the flag the button was given, not the enabled state of the Qt widget, which may
        // differ.
        return !panel->findChild<CustomButton*>(QString::fromLatin1(name))->params().isDisabled;
    }
    void clickHeader(int section) {
        QHeaderView* header = page->table()->horizontalHeader();
        // The middle of the section as now scrolled: one starting at 100 and 80 wide is clicked at
        // x = 140. A section scrolled out of view gives a point outside the viewport.
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    }
};

}  // namespace marvo::test
