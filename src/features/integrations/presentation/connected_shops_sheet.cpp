/*
 * Lays out the connected shops as a read-only table under a title row with back and edit buttons.
 * The constructor builds everything once from the rows it is given, passing each id and secret
 * through a mask before it reaches a label. The labels are also kept by row, so that the shown
 * texts can be read back later.
 */
#include "features/integrations/presentation/connected_shops_sheet.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/modal_sheet.h"

namespace marvo {

using layout::stretch;

QWidget* hintMark(const QString& hint) {
    auto* mark = new PlainLabel;
    mark->setPixmap(AppIcons::get(QStringLiteral("question"), QColor::fromRgba(AppColors::disabledGrey), 18));
    setPlainToolTip(mark, hint);
    mark->setObjectName(QStringLiteral("integrationsHint"));
    return mark;
}

namespace {

QFrame* rule() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// A trimmed value masked in a box, or "not set" greyed.
QLabel* idCell(const QString& value, bool secret) {
    // Trimming comes first, so a value of spaces only counts as not set and the masks never see
    // outer blanks. The object name follows the same test, which tells the two kinds of cell
    // apart.
    const QString v = value.trimmed();
    QLabel* cell = v.isEmpty() ? styledText(l10n("APPLICATIONS_MARVO_PAY_NOT_SET"), TextStyle::bodySmall, Tone::hint)
                               : styledText(secret ? maskSecret(v) : maskIntegrationId(v), TextStyle::bodySmall, Tone::strong);
    cell->setObjectName(v.isEmpty() ? QStringLiteral("connectedShopNotSet") : QStringLiteral("connectedShopId"));
    return cell;
}

}  // namespace

ConnectedShopsSheet::ConnectedShopsSheet(std::vector<ConnectedShop> rows, std::function<void(QWidget*)> onEdit,
                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("connectedShopsSheet"));
    auto* back = button(QStringLiteral("‹"), ButtonKind::quiet, [this] {
        // Looked up at the click, not at construction, when the widget need not be inside a sheet
        // yet. Outside a sheet the button does nothing.
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    }, {.width = 48, .height = 48});
    _edit = button(l10n("APPLICATIONS_EDIT"), ButtonKind::primary, [this, onEdit = std::move(onEdit)] { onEdit(this); },
                   {.width = 200});
    const auto heading = [](const char* label, const char* hint) {
        auto* text = styledText(l10n(label), TextStyle::bodySmall, Tone::hint);
        return layout::Row{text, hint ? hintMark(l10n(hint)) : nullptr, stretch}.spacing(Space::xxs).widget();
    };
    auto* table = new QWidget;
    // Filled in by into() below, so rows can be added to the grid only after that chain has run.
    QGridLayout* grid = nullptr;
    layout::Grid{{heading("APPLICATIONS_MARVO_PAY_SHOP", nullptr),
                  heading("APPLICATIONS_MARVO_PAY_PAYME_ID", "APPLICATIONS_MARVO_PAY_PAYME_ID_HINT"),
                  heading("APPLICATIONS_MARVO_PAY_PAYME_SECRET", "APPLICATIONS_MARVO_PAY_PAYME_SECRET_HINT"),
                  heading("APPLICATIONS_MARVO_PAY_CLICK_UZUM_ID", "APPLICATIONS_MARVO_PAY_INTEGRATION_ID_HINT")}}
        .columnStretches({2, 3, 3, 3})
        .spacing(Space::l, Space::m)
        .into(grid)
        .attachTo(table);
    // Row 0 holds the headings and row 1 this line across all four columns, which is why the shops
    // start at row 2.
    grid->addWidget(rule(), 1, 0, 1, 4);
    int at = 2;
    for (const ConnectedShop& shop : rows) {
        auto* name = styledText(shop.shopName, TextStyle::body, Tone::strong);
        name->setWordWrap(true);
        // The order has to match the headings above, and cellsOf() returns the texts in it. The
        // pointers do not own the labels: the grid makes them children of the table.
        std::vector<QLabel*> cells{name, idCell(shop.paymeId, false), idCell(shop.paymeSecret, true),
                                   idCell(shop.clickUzumId, false)};
        // The bound of 4 is the number of cells listed just above; a new column needs a heading, a
        // stretch, a cell and a wider line as well.
        for (int c = 0; c < 4; ++c) grid->addWidget(cells[c], at, c);
        _cells.push_back(std::move(cells));
        ++at;
    }
    // After the loop this is the first unused row, 5 for three shops. It takes the spare height,
    // so the shops stay together at the top.
    grid->setRowStretch(at, 1);
    layout::Column{
        layout::Row{back, styledText(l10n("APPLICATIONS_MARVO_PAY_CONNECTED_SHOPS"), TextStyle::sectionTitle, Tone::strong),
                    stretch, _edit}
            .spacing(Space::m),
        rule(),
        layout::Cell{layout::scroll(table), 1},
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
}

QStringList ConnectedShopsSheet::cellsOf(int row) const {
    QStringList out;
    // at() throws std::out_of_range for a row that does not exist; a negative row becomes a huge
    // index and throws too.
    for (const QLabel* cell : _cells.at(static_cast<size_t>(row))) out << cell->text();
    return out;
}

}  // namespace marvo
