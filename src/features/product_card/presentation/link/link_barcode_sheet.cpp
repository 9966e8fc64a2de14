/*
 * Builds the sheet where a search field feeds the bloc, its results become tiles, and the picked
 * tile's card is sent back to the bloc for linking. Each state passes through render(), which
 * picks the page to show, rebuilds the tiles when the results differ and refreshes the buttons.
 * The selection lives in the sheet and not in the bloc's state. A finished link arrives as an
 * effect: the card is written into the shared result, the sheet closes, and showLinkBarcodeSheet()
 * then reads it.
 */
#include "features/product_card/presentation/link/link_barcode_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>

#include "core/services/localization/localization.h"
#include "features/product_card/presentation/link/search_highlight.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/product_card/domain/entities/product_card_entities.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_card {

namespace {

// Takes localization keys, not texts. The stretches above and below centre the pair in the height,
// and the width cap makes a long text wrap instead of running across the panel.
QWidget* panelText(const char* title, const char* text) {
    auto* body = styledText(l10n(text), TextStyle::bodySmall, Tone::hint);
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignCenter);
    body->setMaximumWidth(512);
    auto* heading = styledText(l10n(title), TextStyle::body, Tone::strong);
    heading->setAlignment(Qt::AlignCenter);
    return layout::Column{layout::stretch, heading, body, layout::stretch}.spacing(Space::s).widget();
}

// Returns an empty string for a service, and the caller then makes no label. Otherwise the
// product's own measurement value wins over the active total, and with neither the line shows 0.
// With no own value, a total of 12 and the unit "kg", it reads as the label, a colon, 12 and "kg".
QString quantityLine(const SaleProductEntity& product) {
    if (product.productTypeId.value_or(QString()) == QString::fromLatin1(serviceProductTypeId)) return {};
    const double quantity = product.measurementValue ? product.measurementValue->toDouble()
                            : product.totalActiveMeasurementValue ? product.totalActiveMeasurementValue->toDouble()
                                                                  : 0;
    QString unit = product.measurementUnit ? product.measurementUnit->shortName.value_or(QString()) : QString();
    return l10n("QUANTITY_SHORT") + QStringLiteral(": ") + FormatNumber::formatNumber(quantity) +
           (unit.isEmpty() ? QString() : QStringLiteral(" ") + unit);
}

}  // namespace

// The bloc, the barcode and the currency are kept for the sheet's life; the result is shared with
// the opener. start() stands last because render() uses the views and both buttons, which must
// exist by then.
LinkBarcodeSheet::LinkBarcodeSheet(std::shared_ptr<LinkBarcodeBloc> bloc, QString barcode, QString currency,
                                   std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent)
    : Page(std::move(bloc), parent), _barcode(std::move(barcode)), _currency(std::move(currency)), _result(std::move(result)) {
    setObjectName(QStringLiteral("LinkBarcodeSheet"));
    _back = button(QStringLiteral("‹"), ButtonKind::quiet, [this] { closeSheet(); }, {.width = 48, .height = 48});
    _back->setObjectName(QStringLiteral("linkBarcodeBack"));

    const QString description = l10n("LINK_BARCODE_DESCRIPTION");
    // Splits the text around the 9 characters of the placeholder, so the barcode gets its own
    // colour. In "Link {barcode} to a card" it is found at 5, and the rest is taken from 14. A
    // translation without the placeholder is shown whole, with the barcode after it.
    const int at = description.indexOf(QStringLiteral("{barcode}"));
    auto* before = styledText(at < 0 ? description : description.left(at), TextStyle::body, Tone::normal);
    auto* code = styledText(_barcode, TextStyle::body, Tone::primary);
    auto* after = styledText(at < 0 ? QString() : description.mid(at + 9), TextStyle::body, Tone::normal);

    CustomTextField::Params sp;
    sp.hintText = l10n("SEARCH_PRODUCT_HINT");
    sp.autofocus = true;
    sp.onChanged = [this](const QString& text) {
        // The picked card belongs to the results of the old text, so an edit drops it; otherwise a
        // card no longer listed could be linked.
        _selected.reset();
        controller().add(LinkBarcodeQueryChanged{text});
    };
    _search = new CustomTextField(sp);
    _search->setObjectName(QStringLiteral("linkBarcodeSearch"));

    // The column's layout is kept in _list so that tiles can be inserted later. Its stretch stays
    // behind them and holds a short list at the top.
    auto* list = layout::Column{layout::stretch}.spacing(Space::ml).into(_list).widget();
    _views = layout::stack({{QStringLiteral("loading"), new AppLoadingIndicator(48, AppColors::color(AppColors::primary))},
                            {QStringLiteral("empty"), panelText("SELECT_PRODUCT", "SELECT_PRODUCT_DESCRIPTION")},
                            {QStringLiteral("notFound"), panelText("NOTHING_FOUND", "NOTHING_FOUND_DESCRIPTION")},
                            {QStringLiteral("list"), layout::scroll(list)}});

    _link = button(l10n("LINK"), ButtonKind::primary, [this] {
        if (_selected) controller().add(LinkBarcodeLinkRequested{*_selected, _barcode});
    });
    _link->setObjectName(QStringLiteral("linkBarcodeLink"));

    layout::Column{
        layout::Row{_back, styledText(l10n("BARCODE_LINKING"), TextStyle::sectionTitle, Tone::strong), layout::stretch}.spacing(Space::m),
        layout::Row{before, code, after, layout::stretch},
        _search,
        layout::Cell{_views, 1},
        _link,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    start();
}

// Closes the shared bloc along with the sheet, so each sheet needs a bloc of its own.
LinkBarcodeSheet::~LinkBarcodeSheet() { controller().close(); }

std::optional<QString> LinkBarcodeSheet::selectedId() const {
    if (!_selected) return std::nullopt;
    return _selected->id;
}

void LinkBarcodeSheet::render(const LinkBarcodeState& state) {
    // The order matters: a running search hides the old results, and a blank query asks for a
    // search instead of reporting that nothing was found.
    _views->showPage(state.loading            ? QStringLiteral("loading")
                     : state.query.isEmpty()  ? QStringLiteral("empty")
                     : state.results.empty()  ? QStringLiteral("notFound")
                                              : QStringLiteral("list"));
    // Tiles are rebuilt for new results only, so a change of the link status leaves them in place.
    // _shown is set first because select() pairs it with _tiles by index.
    if (!(state.results == _shown)) {
        _shown = state.results;
        showResults(state);
    }
    refreshButton(state);
}

void LinkBarcodeSheet::showResults(const LinkBarcodeState& state) {
    // The old tiles go once control is back in the event loop. Until then they still sit in the
    // layout, and the new ones are inserted before them, from row 0.
    for (auto* tile : _tiles) tile->deleteLater();
    _tiles.clear();
    int row = 0;
    for (const auto& product : state.results) {
        // The words searched for stand out in the name.
        auto* name = styledRichText(highlightedHtml(highlightPieces(product.name.value_or(QStringLiteral("—")), state.query)),
                                    TextStyle::body, Tone::strong);
        name->setObjectName(QStringLiteral("linkBarcodeTileName"));
        QStringList codes;
        if (product.sku && !product.sku->isEmpty()) codes << *product.sku;
        if (product.barcode && !product.barcode->isEmpty()) codes << *product.barcode;
        auto* codeLine = codes.isEmpty() ? nullptr : styledText(codes.join(QStringLiteral(" / ")), TextStyle::bodySmall, Tone::hint);
        auto* price = styledText(FormatNumber::formatWithCurrency(product.retailPrice ? std::optional<double>(product.retailPrice->toDouble())
                                                                                      : std::nullopt,
                                                                  _currency),
                                 TextStyle::body, Tone::strong);
        price->setAlignment(Qt::AlignRight);
        const QString quantity = quantityLine(product);
        QLabel* quantityLabel = quantity.isEmpty() ? nullptr : styledText(quantity, TextStyle::bodySmall, Tone::normal);
        if (quantityLabel) {
            quantityLabel->setAlignment(Qt::AlignRight);
            // Must choose the figure in the same order as quantityLine(), or the colour would
            // follow another number than the one shown. Stock below zero is red.
            const double q = product.measurementValue ? product.measurementValue->toDouble()
                             : product.totalActiveMeasurementValue ? product.totalActiveMeasurementValue->toDouble() : 0;
            if (q < 0) setTextColour(quantityLabel, AppColors::error);
        }
        auto* content = layout::Row{layout::Cell{layout::Column{name, codeLine}.spacing(Space::xxs).widget(), 1},
                                    layout::Column{price, quantityLabel}.spacing(Space::xxs)}
                            .spacing(Space::l)
                            .widget();
        WidgetButton::Params tp;
        tp.padding = QMargins(px(Space::l), px(Space::m), px(Space::l), px(Space::m));
        // The handler holds a copy of the product, since the state's results may be replaced while
        // the tile is still on screen.
        tp.onTap = [this, product] { select(product); };
        auto* tile = new WidgetButton(content, tp);
        tile->setObjectName(QStringLiteral("linkBarcodeTile"));
        _list->insertWidget(row++, tile);
        _tiles.push_back(tile);
    }
    // Repaints the new tiles. With nothing selected it passes a product without an id, which
    // select() does not take as a choice.
    select(_selected.value_or(SaleProductEntity{}));
}

// Serves a tap and a plain repaint alike: a product with an id becomes the selection, one without
// leaves it as it was. Tiles are matched by id, so the mark survives a rebuild that brings the
// same card again.
void LinkBarcodeSheet::select(const SaleProductEntity& product) {
    if (product.id) _selected = product;
    for (std::size_t i = 0; i < _tiles.size() && i < _shown.size(); ++i) {
        auto* tile = static_cast<WidgetButton*>(_tiles[i]);
        auto params = tile->params();
        const bool chosen = _selected && _shown[i].id == _selected->id;
        params.color = AppColors::color(chosen ? AppColors::primarySoft : AppColors::panelLightGrey);
        params.borderColor = chosen ? std::optional<QColor>(AppColors::color(AppColors::primary)) : std::nullopt;
        tile->setParams(params);
    }
    refreshButton(controller().state());
}

// Called from render() and from select(), because the link button depends on both the state and
// the sheet's own selection. The back button is greyed during a link, in step with the check in
// closeSheet().
void LinkBarcodeSheet::refreshButton(const LinkBarcodeState& state) {
    auto params = _link->params();
    params.isLoading = state.linkStatus == LinkStatus::inProgress;
    params.isDisabled = !_selected;
    _link->setParams(params);
    auto back = _back->params();
    back.isDisabled = state.linkStatus == LinkStatus::inProgress;
    _back->setParams(back);
}

void LinkBarcodeSheet::onEffect(const LinkBarcodeEffect& effect) {
    if (const auto* linked = std::get_if<BarcodeLinkedEffect>(&effect)) {
        // The result is written before closing, since the opener reads it as soon as the sheet has
        // gone.
        if (_result) *_result = linked->product;
        closeSheet();
    } else if (std::holds_alternative<BarcodeLinkFailedEffect>(effect)) {
        AppFlashBar::show(this, l10n("BARCODE_LINK_FAILED"), FlashBarType::error);
    } else if (std::holds_alternative<LinkSearchFailedEffect>(effect)) {
        AppFlashBar::show(this, l10n("SEARCH_FAILED"), FlashBarType::error);
    }
}

void LinkBarcodeSheet::closeSheet() {
    // The sheet stays open while a link runs, so that its outcome can still be reported here.
    if (controller().state().linkStatus == LinkStatus::inProgress) return;
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

// The result is held jointly with the sheet, so it can be read after the sheet is gone; it stays
// empty when the sheet closes without a link. The width is at most 720: a window of 1024 gives
// 720, one of 600 gives 600.
QCoro::Task<std::optional<SaleProductEntity>> showLinkBarcodeSheet(QWidget* context, std::shared_ptr<LinkBarcodeBloc> bloc,
                                                                   QString barcode, QString currency) {
    auto result = std::make_shared<std::optional<SaleProductEntity>>();
    ModalSheetOptions options;
    options.side = Side::right;
    options.width = std::min(720, context->window()->width());
    options.height = context->window()->height();
    options.radius = 0;
    auto* sheet = new LinkBarcodeSheet(std::move(bloc), std::move(barcode), std::move(currency), result);
    auto shown = showModalSheet(context, sheet, options);
    (void)co_await std::move(shown);
    std::optional<SaleProductEntity> linked = *result;
    co_return linked;
}

}  // namespace marvo::product_card
