#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/database_sqlite/models/product_snapshot.h"
#include "features/product_import/presentation/product_import_draft_page.h"
#include "features/product_import/public/product_import_entities.h"
#include "features/till/public/till_dialogs.h"

class QWidget;

Q_DECLARE_METATYPE(marvo::ProductImportEntity)

namespace marvo {

class AppRouter;
class ServiceLocator;

inline constexpr const char* productImportDraftRoute = "/productImportDraft";
inline constexpr const char* productImportListRoute = "/productImport";

// The document page of the goods receipt passed as the route's argument (a ProductImportEntity);
// an empty page when there is none or the session lacks the database. The page's editor lives
// and closes with the page.
[[nodiscard]] QWidget* makeProductImportDraftRoute(AppRouter& router, ServiceLocator& locator, const QVariant& argument);

// The unknown-barcode flow the document page offers for a code nothing has: the dialog, then the
// product card's create or link sheet; the card that results is handed to the page by its id.
[[nodiscard]] decltype(ProductImportDraftPageSeams::offerCard) productImportCardOffer(ProductCardSheets sheets);
// The session's product-card sheets as the document page offers them: the link sheet leaves out
// the service and kit cards, which a goods receipt never takes in.
[[nodiscard]] ProductCardSheets productImportCardSheets(ServiceLocator& locator);

// The session's price-tag dialog for a document's products in its shop; empty when the session
// prints no price tags.
using ProductImportPriceTags = std::function<QCoro::Task<>(QWidget*, std::vector<ProductSnapshot>, QString)>;
[[nodiscard]] ProductImportPriceTags productImportPriceTagPrinting(ServiceLocator& locator);

}  // namespace marvo
