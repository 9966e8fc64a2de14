#pragma once

#include <QString>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "features/product_import/presentation/product_import_draft_state.h"

class QCheckBox;

namespace marvo {

class CustomButton;

// One figure of a document's summary as a card shows it.
struct ProductImportFigure {
    QString label;
    bool money = false;
    QString unit;
    QString value;
    bool operator==(const ProductImportFigure&) const = default;
};
// The four figures in display order: receiving lines, units, supply sum (in the purchase prices'
// currency), retail sum (in the retail currency).
[[nodiscard]] std::vector<ProductImportFigure> productImportFigures(
    const ProductImportSummary& summary, const QString& currency, const QString& purchaseCurrency,
    const QString& supplyLabelKey = QStringLiteral("PRODUCT_IMPORT_SUMMARY_SUPPLY_SUM"),
    const QString& retailLabelKey = QStringLiteral("PRODUCT_IMPORT_SUMMARY_RETAIL_SUM"));

// A figure card: an icon, the label (two lines at most) and the value with its unit.
[[nodiscard]] QWidget* productImportFigureCard(const ProductImportFigure& figure);

// The question before accepting a draft into stock, with the document's summary. Closes with 1
// when confirmed, 0 otherwise.
class ProductImportAcceptDialog : public QWidget {
public:
    ProductImportAcceptDialog(const ProductImportSummary& summary, const QString& currency, const QString& purchaseCurrency,
                              QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* confirmButton() const { return _confirm; }
    [[nodiscard]] CustomButton* cancelButton() const { return _cancel; }

private:
    CustomButton* _confirm;
    CustomButton* _cancel;
};

// The question before deleting a draft: closes with 1 when confirmed.
[[nodiscard]] QWidget* productImportDeleteDialog();

// Which optional columns of the document table are shown. "APPLY" is offered while the choice
// differs from the one the dialog opened with and closes the dialog with the new hidden set in
// `result`; closing otherwise leaves `result` empty.
class ProductImportColumnsDialog : public QWidget {
public:
    ProductImportColumnsDialog(ProductImportColumns hidden, std::shared_ptr<std::optional<ProductImportColumns>> result,
                               QWidget* parent = nullptr);
    [[nodiscard]] CustomButton* applyButton() const { return _apply; }
    [[nodiscard]] QCheckBox* checkOf(ProductImportColumn column) const { return _checks.at(column); }

private:
    void refresh();

    ProductImportColumns _given;
    ProductImportColumns _pending;
    std::shared_ptr<std::optional<ProductImportColumns>> _result;
    std::map<ProductImportColumn, QCheckBox*> _checks;
    CustomButton* _apply;
};

// The header title of a column.
[[nodiscard]] QString productImportColumnTitle(ProductImportColumn column);

}  // namespace marvo
