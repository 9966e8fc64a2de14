#pragma once

#include <QDateTime>

#include <functional>

#include "core/local_source/shop_clock.h"
#include "core/presentation/page.h"
#include "core/presentation/task_scope.h"
#include "features/product_import/presentation/product_import_list_bloc.h"
#include "features/product_import/public/product_import_document_opener.h"

class QWidget;

namespace marvo {

class CustomButton;
class EmptyCart;
class PageSearchBar;
class PaginationWidget;
class PaginationSortWidget;
class ProductImportListFilterPanel;
class ProductImportTable;
namespace layout {
class NamedStack;
}

struct ProductImportPageParams {
    ProductImportDocumentOpener open;
    QString currency = QStringLiteral("UZS");          // of the documents' sale sums
    QString purchaseCurrency = QStringLiteral("USD");  // of their purchase sums
    std::function<QDateTime()> now;           // the shop's clock, for a new document's default name
    ShopClock shopClock;                      // the documents' creation times as the shop's clock shows them
};

// The goods-receipt list ("/productImport"): search, filter panel, the documents page by page,
// creating a document in a side sheet, opening one, deleting a draft after a confirmation.
class ProductImportPage final : public Page<ProductImportListBloc> {
public:
    ProductImportPage(std::shared_ptr<ProductImportListBloc> bloc, ProductImportPageParams params, QWidget* parent = nullptr);
    ~ProductImportPage() override;

    // The default name of a document created at `now`.
    [[nodiscard]] static QString draftNameAt(const QDateTime& now);

    [[nodiscard]] PageSearchBar* searchBar() const { return _search; }
    [[nodiscard]] CustomButton* createButton() const { return _create; }
    [[nodiscard]] ProductImportTable* table() const { return _table; }
    [[nodiscard]] ProductImportListFilterPanel* filterPanel() const { return _filter; }
    [[nodiscard]] layout::NamedStack* views() const { return _views; }
    void toggleFilter();

protected:
    void render(const ProductImportListState& state) override;
    void onEffect(const ProductImportListEffect& effect) override;

private:
    QCoro::Task<> createImport();
    QCoro::Task<> confirmDelete(ProductImportEntity document);
    QCoro::Task<> openDocument(ProductImportEntity document);
    [[nodiscard]] QString emptyViewOf(const ProductImportListState& state) const;

    ProductImportPageParams _p;
    TaskScope _tasks;
    PageSearchBar* _search = nullptr;
    CustomButton* _create = nullptr;
    QWidget* _filterHolder = nullptr;
    ProductImportListFilterPanel* _filter = nullptr;
    ProductImportTable* _table = nullptr;
    layout::NamedStack* _views = nullptr;
    QWidget* _pagesRow = nullptr;
    PaginationWidget* _pages = nullptr;
    PaginationSortWidget* _sizes = nullptr;
    int _shownLimit = 10;
};

}  // namespace marvo
