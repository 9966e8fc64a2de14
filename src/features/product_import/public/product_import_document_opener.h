#pragma once

#include <qcoro/qcorotask.h>

#include <functional>

#include "features/product_import/public/product_import_entities.h"

class QWidget;

namespace marvo {

// Opens a goods receipt's document page over `host` and waits for it; true when the document was
// accepted there and the page closed itself.
using ProductImportDocumentOpener = std::function<QCoro::Task<bool>(QWidget* host, ProductImportEntity document)>;

}  // namespace marvo
