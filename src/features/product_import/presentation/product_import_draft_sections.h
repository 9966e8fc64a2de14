#pragma once

#include <QString>

#include <vector>

#include "core/presentation/page.h"
#include "features/product_import/presentation/product_import_draft_state.h"

class QLabel;

namespace marvo {

// The document's totals as cards: names, units, supply and retail sums.
class ProductImportFiguresSection final : public Section<ProductImportSummary> {
public:
    ProductImportFiguresSection(QString currency, QString purchaseCurrency, QWidget* parent = nullptr);

protected:
    void render(const ProductImportSummary& summary) override;

private:
    QString _currency;
    QString _purchaseCurrency;
    std::vector<QLabel*> _values;
};

}  // namespace marvo
