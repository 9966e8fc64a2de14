/*
 * Builds one card per figure once and from then on rewrites only the value labels, pairing figures
 * and labels by position.
 */
#include "features/product_import/presentation/product_import_draft_sections.h"

#include <QBoxLayout>
#include <QLabel>

#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/product_import/presentation/product_import_draft_dialogs.h"

namespace marvo {

ProductImportFiguresSection::ProductImportFiguresSection(QString currency, QString purchaseCurrency, QWidget* parent)
    : Section(parent), _currency(std::move(currency)), _purchaseCurrency(std::move(purchaseCurrency)) {
    QBoxLayout* cards = nullptr;
    layout::Row{}.spacing(Space::m).into(cards).attachTo(this);
    // An empty summary is enough here: it yields the cards, and render fills in the values.
    for (const auto& figure : productImportFigures({}, _currency, _purchaseCurrency)) {
        auto* card = productImportFigureCard(figure);
        // A null label is kept as well, so that index i still means figure i in render.
        _values.push_back(card->findChild<QLabel*>(QStringLiteral("productImportFigureValue")));
        cards->addWidget(card, 1);
    }
}

void ProductImportFiguresSection::render(const ProductImportSummary& summary) {
    const auto figures = productImportFigures(summary, _currency, _purchaseCurrency);
    // Relies on productImportFigures giving the same order for each summary.
    for (std::size_t i = 0; i < figures.size() && i < _values.size(); ++i)
        if (_values[i]) _values[i]->setText((figures[i].value + QLatin1Char(' ') + figures[i].unit).trimmed());
}

}  // namespace marvo
