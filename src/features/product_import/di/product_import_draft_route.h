#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/database_sqlite/models/product_snapshot.h"
#include "features/product_import/public/product_import_entities.h"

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

// The session's price-tag dialog for a document's products in its shop; empty when the session
// prints no price tags.
using ProductImportPriceTags = std::function<QCoro::Task<>(QWidget*, std::vector<ProductSnapshot>, QString)>;
[[nodiscard]] ProductImportPriceTags productImportPriceTagPrinting(ServiceLocator& locator);

}  // namespace marvo
