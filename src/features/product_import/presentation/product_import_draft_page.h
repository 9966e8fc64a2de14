#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/local_source/shop_clock.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/product_import/presentation/product_import_draft_controllers.h"
#include "features/product_import/presentation/product_import_draft_sections.h"

class QLabel;
class QScrollArea;

namespace marvo {

class CircularButton;
class CustomButton;
class ExportProgress;
class ExportProgressDialog;
class PageTabSelection;
class PaginationSortWidget;
class PaginationWidget;
class ProductImportDraftSearchField;
class ProductImportDraftTable;
namespace layout {
class NamedStack;
}

// Whether a code nothing knows may lead the user into making a card: create ("product-create"),
// link ("product-edit", additional barcodes on, online) and whether to offer it at all (the quick
// creation flag and the registry setting, and one of the two).
struct ProductImportCardAccess {
    bool canCreate = false;
    bool canLink = false;
    bool canOfferCard = false;
    bool operator==(const ProductImportCardAccess&) const = default;
};
// What the session says, read at each use.
struct ProductImportCardFacts {
    bool productCreate = false;     // the permission "product-create" is active
    bool productEdit = false;       // the permission "product-edit" is active
    bool multipleBarcodes = false;  // the setting "multipleBarcodesEnabled"
    bool online = true;             // the stored "internetConnection" (online when unset)
    bool quickCreate = false;       // the quick product creation flag
    bool gs1 = false;               // the registry setting "gs1Enabled"
};
[[nodiscard]] ProductImportCardAccess productImportCardAccess(const ProductImportCardFacts& facts);

// What the page reaches of the session: settings, the other screens it opens, and leaving.
struct ProductImportDraftPageSeams {
    QString currency = QStringLiteral("UZS");          // of the sale prices
    QString purchaseCurrency = QStringLiteral("USD");  // of the purchase prices
    int precision = 0;
    // Read at every use.
    std::function<ProductImportCardAccess()> cardAccess;
    // The unknown-barcode flow for `barcode`; `onProduct` hears the created or linked product's id.
    std::function<QCoro::Task<>(QWidget* context, QString barcode, ProductImportCardAccess access, QString shopId,
                                std::function<void(QString productId)> onProduct)>
        offerCard;
    std::function<QCoro::Task<>(QWidget* context, std::vector<ProductSnapshot> products, QString shopId)> printPriceTags;
    // Back to where the document was opened from, with whether it was accepted; false when there
    // is nowhere to go back to.
    std::function<bool(bool accepted)> back;
    // The document list, when there was nowhere to go back to.
    std::function<void()> toList;
    // The creation time as the shop's clock shows it, the clock the document's default name reads.
    ShopClock shopClock;
};

// In a namespace of its own: the store's page of rows has this name in marvo.
namespace product_import {

// The goods-receipt document page: header with the document's name, status, number, shop and
// creation time, the totals, and the lines area (tabs, search or scan field, filters, table,
// paging). It composes the editor's controllers (the document with its table, the line edits, the
// document's files): every control sends an event to the one it concerns, effects show notices,
// open the price tags and the unknown-barcode flow, and leave.
class ProductImportDraftPage : public Page<ProductImportDraftBloc> {
public:
    ProductImportDraftPage(ProductImportDraftControllers controllers, ProductImportDraftPageSeams seams,
                           QWidget* parent = nullptr);
    ~ProductImportDraftPage() override;

    [[nodiscard]] const ProductImportDraftControllers& controllers() const { return _controllers; }
    [[nodiscard]] ProductImportDraftTable* table() const { return _table; }
    [[nodiscard]] ProductImportDraftSearchField* searchField() const { return _search; }
    [[nodiscard]] CustomButton* acceptButton() const { return _accept; }
    [[nodiscard]] CustomButton* deleteButton() const { return _delete; }
    [[nodiscard]] QWidget* statistics() const { return _stats; }
    [[nodiscard]] int shownNotices() const { return _shownNotices; }
    [[nodiscard]] const QString& lastNotice() const { return _lastNotice; }
    // The download's progress while it runs, else none.
    [[nodiscard]] ExportProgress* exportProgress() const;

protected:
    void render(const ProductImportDraftState& state) override;
    void onEffect(const ProductImportDraftEffect& effect) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildLines();
    QWidget* buildToolbar();
    QWidget* buildBottomBar();
    void renderHeader(const ProductImportDraftState& state);
    void renderStatistics(const ProductImportDraftState& state);
    void renderLines(const ProductImportDraftState& state);
    void renderTabs(const ProductImportDraftState& state);
    void renderFilter(const ProductImportDraftState& state);
    // Reset while a bound is applied or typed; apply while the typed bounds differ from the applied.
    void enableFilterActions(const ProductImportDraftState& state);
    [[nodiscard]] bool editable(const ProductImportDraftState& state) const;
    [[nodiscard]] ProductImportCardAccess access() const;
    void notify(const QString& key, bool success);
    void leave(bool accepted);
    QCoro::Task<> confirmAccept();
    QCoro::Task<> confirmDelete();
    QCoro::Task<> chooseColumns();
    QCoro::Task<> editHeader();
    QCoro::Task<> offerCard(QString barcode);

    // Hears the states and effects of the controllers beside the document's; their effects are
    // handled on the next turn of the event loop, as the document's are, and only while the page lives.
    void hearControllers();

    ProductImportDraftControllers _controllers;
    std::vector<Subscription> _heard;
    ProductImportDraftPageSeams _seams;
    TaskScope _tasks;
    int _shownNotices = 0;
    QString _lastNotice;
    bool _left = false;

    QLabel* _name = nullptr;
    QLabel* _statusDot = nullptr;
    QLabel* _status = nullptr;
    QLabel* _details = nullptr;
    QWidget* _pen = nullptr;
    CustomButton* _delete = nullptr;
    CustomButton* _accept = nullptr;
    ProductImportFiguresSection* _stats = nullptr;
    QWidget* _tabRow = nullptr;
    QWidget* _tabHolder = nullptr;
    PageTabSelection* _tabs = nullptr;
    QString _tabsShown;
    CustomButton* _statsToggle = nullptr;
    ProductImportDraftSearchField* _search = nullptr;
    CustomButton* _scanToggle = nullptr;
    CustomButton* _filters = nullptr;
    CustomButton* _priceTags = nullptr;
    QWidget* _filterPanel = nullptr;
    QWidget* _filterFrom = nullptr;
    QWidget* _filterTo = nullptr;
    CustomButton* _filterReset = nullptr;
    CustomButton* _filterApply = nullptr;
    std::optional<std::pair<std::optional<double>, std::optional<double>>> _filterShown;
    layout::NamedStack* _rows = nullptr;
    QLabel* _emptyTitle = nullptr;
    QLabel* _emptySubtitle = nullptr;
    ProductImportDraftTable* _table = nullptr;
    int _resetShown = 0;
    QWidget* _bottom = nullptr;
    PaginationWidget* _pages = nullptr;
    PaginationSortWidget* _limits = nullptr;
    CustomButton* _download = nullptr;
    std::unique_ptr<ExportProgressDialog> _exportProgress;
};

}  // namespace product_import
}  // namespace marvo
