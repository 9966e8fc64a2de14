/*
 * Lists a product's barcodes and narrows the list as the user types. The constructor collects the
 * barcodes once, the main one first, and each edit of the search field rebuilds the rows from that
 * full list, so clearing the text brings them all back. What is on screen is read back from the
 * row labels by object name.
 */
#include "features/catalog/presentation/product_barcodes_sheet.h"

#include <QLabel>
#include <QLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"

namespace marvo {

QStringList ProductBarcodesSheet::matching(const QStringList& all, const QString& query) {
    if (query.isEmpty()) return all;
    QStringList out;
    for (const auto& barcode : all)
        if (barcode.contains(query, Qt::CaseInsensitive)) out << barcode;
    return out;
}

ProductBarcodesSheet::ProductBarcodesSheet(const QString& mainBarcode, const std::vector<QString>& additional,
                                           const QString& name, const QString& sku, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("productBarcodesSheet"));
    // Only the main barcode is tested for being empty; the additional ones are taken as they come,
    // repeats included.
    if (!mainBarcode.isEmpty()) _all << mainBarcode;
    for (const auto& b : additional) _all << b;
    // The sheet is looked up at the click, because this widget is built before it is put into one.
    auto* back = button(l10n("CLOSE"), ButtonKind::quiet, [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    back->setObjectName(QStringLiteral("productBarcodesClose"));
    auto* title = styledText(l10n("CATALOG_BARCODES_LIST_TITLE"), TextStyle::sectionTitle, Tone::strong);
    QStringList about;
    for (const auto& part : {name, sku})
        if (!part.isEmpty()) about << part;
    auto* subtitle = styledText(about.join(QStringLiteral(" / ")), TextStyle::bodySmall, Tone::hint);
    subtitle->setWordWrap(true);
    CustomTextField::Params p;
    p.hintText = l10n("ENTER_BARCODE");
    p.onChanged = [this](const QString& text) { showMatching(text); };
    _search = new CustomTextField(std::move(p));
    _search->setObjectName(QStringLiteral("productBarcodesSearch"));
    // The container must exist before the first showMatching call below, which clears and refills
    // its layout.
    _rows = layout::Column{}.spacing(Space::s).widget();
    layout::Column{
        layout::Row{layout::Column{title, subtitle}.spacing(Space::xxs).grow(1), layout::Cell{back, 0, Qt::AlignTop}}
            .spacing(Space::m),
        _search,
        layout::Cell{layout::scroll(layout::Column{_rows, layout::stretch}.spacing(Space::none).widget()), 1},
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    showMatching(QString());
}

void ProductBarcodesSheet::showMatching(const QString& query) {
    // The old rows go first, or each keystroke would add its matches below the earlier ones.
    layout::clear(_rows->layout());
    for (const auto& barcode : matching(_all, query)) {
        auto* row = styledText(barcode, TextStyle::body, Tone::strong);
        row->setObjectName(QStringLiteral("productBarcodeRow"));
        row->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto* box = layout::Row{row, layout::stretch}.margins(Space::m).spacing(Space::none).widget();
        setSurface(box, Surface::panel);
        _rows->layout()->addWidget(box);
    }
}

QStringList ProductBarcodesSheet::shown() const {
    QStringList out;
    // The search goes through all levels, since each label sits in a box and not directly in
    // `_rows`. The name must match the one set in showMatching.
    for (auto* row : _rows->findChildren<QLabel*>(QStringLiteral("productBarcodeRow"))) out << row->text();
    return out;
}

}  // namespace marvo
