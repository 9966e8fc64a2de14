#pragma once

#include <memory>

#include "features/product_import/domain/product_import_repository.h"
#include "features/product_import/public/product_import_document_opener.h"

class QWidget;

namespace marvo {

class AppRouter;
class ServiceLocator;

// The goods-receipt repository over the session's database, outbound queue and settings.
[[nodiscard]] std::shared_ptr<ProductImportRepository> makeProductImportRepository(ServiceLocator& locator);

// How the list opens a document: the document page's route "/productImportDraft".
[[nodiscard]] ProductImportDocumentOpener productImportDocumentOpener(AppRouter& router, ServiceLocator& locator);

// "/productImport": the goods-receipt list inside the main window.
[[nodiscard]] QWidget* makeProductImportRoute(AppRouter& router, ServiceLocator& locator);

}  // namespace marvo
