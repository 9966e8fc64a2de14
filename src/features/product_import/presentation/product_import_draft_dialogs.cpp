/*
 * Supplies the contents of the draft's dialogs: accepting it, deleting it and choosing the visible
 * table columns, together with the summary figures and cards the accept dialog shows. The widgets
 * change no document themselves; they close the dialog around them with a code, 1 for a confirmed
 * choice and 0 for a cancelled one. The column chooser also hands its selection back through a
 * shared optional that the caller keeps.
 */
#include "features/product_import/presentation/product_import_draft_dialogs.h"

#include <QCheckBox>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/extensions/format_number.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/dialogs/common_alert_dialog.h"
#include "shared/presentation/widgets/custom_title_close.h"

namespace marvo {

// The switch has no default, which lets compilers warn about an enumerator without a title; a
// value outside the enum gives an empty string.
QString productImportColumnTitle(ProductImportColumn column) {
    switch (column) {
    case ProductImportColumn::quantity: return l10n("PRODUCT_IMPORT_COLUMN_TO_IMPORT");
    case ProductImportColumn::supplyPrice: return l10n("PRODUCT_IMPORT_COLUMN_SUPPLY_PRICE");
    case ProductImportColumn::markup: return l10n("PRODUCT_IMPORT_COLUMN_MARKUP");
    case ProductImportColumn::retailPrice: return l10n("PRODUCT_IMPORT_COLUMN_RETAIL_PRICE");
    case ProductImportColumn::supplier: return l10n("PRODUCT_IMPORT_COLUMN_SUPPLIER");
    }
    return {};
}

// The order of the result is relied on: the accept dialog picks the figures by index, counts at 0
// and 1, sums at 2 and 3.
std::vector<ProductImportFigure> productImportFigures(const ProductImportSummary& s, const QString& currency,
                                                      const QString& purchaseCurrency,
                                                      const QString& supplyLabelKey, const QString& retailLabelKey) {
    // The raw number selects the plural form, while the text shows its formatted version. The unit
    // word is part of the value, which is why the count figures leave their unit empty.
    const auto pieces = [](double n) {
        return l10nPlural("PRODUCT_IMPORT_UNIT_PIECES", n, {{QStringLiteral("count"), FormatNumber::formatNumber(n)}});
    };
    const auto lines = double(s.receivingLineCount);
    return {{l10n("PRODUCT_IMPORT_SUMMARY_NAMES"), false, {}, pieces(lines)},
            {l10n("PRODUCT_IMPORT_SUMMARY_UNITS"), false, {}, pieces(s.totalQuantity)},
            {l10n(supplyLabelKey), true, purchaseCurrency, FormatNumber::formatMoney(s.totalSupplySum, purchaseCurrency)},
            {l10n(retailLabelKey), true, currency, FormatNumber::formatMoney(s.totalRetailSum, currency)}};
}

QWidget* productImportFigureCard(const ProductImportFigure& figure) {
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(figure.money ? QStringLiteral("moneyBill") : QStringLiteral("cubes"),
                                  AppColors::color(AppColors::primary), 24));
    auto* label = styledText(figure.label, TextStyle::bodySmall, Tone::normal);
    label->setWordWrap(true);
    // Trimming removes the space left at the end when the unit is empty, as it is for the counts.
    auto* value = styledText((figure.value + QLatin1Char(' ') + figure.unit).trimmed(), TextStyle::sectionTitle, Tone::strong);
    value->setObjectName(QStringLiteral("productImportFigureValue"));
    auto* card = layout::Column{layout::Row{icon, layout::Cell{label, 1}}.spacing(Space::s), value}
                     .margins(Space::l)
                     .spacing(Space::s)
                     .widget();
    card->setAttribute(Qt::WA_StyledBackground);
    setSurface(card, Surface::panel);
    return card;
}

ProductImportAcceptDialog::ProductImportAcceptDialog(const ProductImportSummary& summary, const QString& currency,
                                                     const QString& purchaseCurrency, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("productImportAcceptDialog"));
    // Replaces the default sum labels with the ones worded for this question.
    const auto figures = productImportFigures(summary, currency, purchaseCurrency, QStringLiteral("PRODUCT_IMPORT_ACCEPT_SUPPLY_SUM"),
                                              QStringLiteral("PRODUCT_IMPORT_ACCEPT_RETAIL_SUM"));
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("question"), AppColors::color(AppColors::primary), 48));
    icon->setAlignment(Qt::AlignCenter);
    auto* title = styledText(l10n("PRODUCT_IMPORT_ACCEPT_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    title->setWordWrap(true);
    _cancel = button(l10n("PRODUCT_IMPORT_ACCEPT_CANCEL"), ButtonKind::secondary, [this] { closeDialogOf(this, 0); });
    _confirm = button(l10n("PRODUCT_IMPORT_ACCEPT_CONFIRM"), ButtonKind::primary, [this] { closeDialogOf(this, 1); });
    _confirm->setObjectName(QStringLiteral("product-import-accept-confirm"));
    // The grid puts the two counts in the upper row and the two sums below, with columns of equal
    // stretch.
    layout::Column{
        icon,
        title,
        layout::Grid{{productImportFigureCard(figures[0]), productImportFigureCard(figures[1])},
                     {productImportFigureCard(figures[2]), productImportFigureCard(figures[3])}}
            .spacing(Space::m)
            .columnStretches({1, 1}),
        layout::Row{layout::Cell{_cancel, 1}, layout::Cell{_confirm, 1}}.spacing(Space::m),
    }
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    setMinimumWidth(560);
}

// The confirm handler receives the widget being shown and closes the dialog around it, so nothing
// has to be captured here. No parent is passed, so ownership is left to whoever shows it.
QWidget* productImportDeleteDialog() {
    auto* dialog = new CommonAlertDialog({.title = l10n("PRODUCT_IMPORT_DELETE_TITLE"),
                                          .text = l10n("PRODUCT_IMPORT_DELETE_DESCRIPTION"),
                                          .cancelText = l10n("NO_CANCEL"),
                                          .confirmText = l10n("PRODUCT_IMPORT_DELETE_CONFIRM"),
                                          .onConfirm = [](QWidget* shown) { closeDialogOf(shown, 1); }});
    dialog->setObjectName(QStringLiteral("productImportDeleteDialog"));
    return dialog;
}

// hidden is copied into _given before it is moved into _pending, which depends on the order the
// members are declared in. result must not be null, as applying writes through it.
ProductImportColumnsDialog::ProductImportColumnsDialog(ProductImportColumns hidden,
                                                       std::shared_ptr<std::optional<ProductImportColumns>> result,
                                                       QWidget* parent)
    : QWidget(parent), _given(hidden), _pending(std::move(hidden)), _result(std::move(result)) {
    setObjectName(QStringLiteral("productImportColumnsDialog"));
    auto* close = new CustomTitleClose(l10n("PRODUCT_IMPORT_COLUMNS_TITLE"), [this] { closeDialogOf(this, 0); });
    // The selection is written before closing, so a caller that sees code 1 finds it in place. The
    // title's close button leaves the result untouched.
    _apply = button(l10n("APPLY"), ButtonKind::primary, [this] {
        *_result = _pending;
        closeDialogOf(this, 1);
    }, {.height = 48});
    _apply->setObjectName(QStringLiteral("product-import-columns-apply"));
    // The builder fills this pointer with the inner column's layout, so the check boxes can only
    // be added after the column has been built.
    QBoxLayout* rows = nullptr;
    layout::Column{close, layout::Column{}.spacing(Space::xs).into(rows), _apply}
        .margins(Space::xxl)
        .spacing(Space::l)
        .attachTo(this);
    for (const auto column : productImportColumnsInOrder()) {
        auto* check = new TouchCheckBox(productImportColumnTitle(column));
        check->setObjectName(QStringLiteral("column-") + productImportColumnName(column));
        setTextStyle(check, TextStyle::body, Tone::strong);
        // The set holds hidden columns while a tick means shown, hence the negation. It is set
        // before the signal is connected, so the starting state does not count as a change.
        check->setChecked(!_pending.contains(column));
        // If markup starts out hidden, unticking supplier makes the pending set {markup,
        // supplier}; ticking it again returns to {markup}, which equals the starting set and
        // disables the apply button.
        connect(check, &QCheckBox::toggled, this, [this, column](bool shown) {
            if (shown) _pending.erase(column);
            else _pending.insert(column);
            refresh();
        });
        _checks[column] = check;
        rows->addWidget(check);
    }
    setMinimumWidth(420);
    // Both sets are still equal here, so the button starts out disabled.
    refresh();
}

// Works on a copy of the button's parameters and hands it back, which keeps its other settings,
// such as the height.
void ProductImportColumnsDialog::refresh() {
    auto p = _apply->params();
    p.isDisabled = _pending == _given;
    // Repeats the steps of the handler given in the constructor; a change to one belongs in the
    // other as well.
    p.onPressed = [this] {
        *_result = _pending;
        closeDialogOf(this, 1);
    };
    _apply->setParams(p);
}

}  // namespace marvo
