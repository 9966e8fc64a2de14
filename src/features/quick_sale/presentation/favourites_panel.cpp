/*
 * Shows the quick sale's product side: the search bar, the headers and a grid of tiles.
 * productsPanelOf reduces the states to one slice with a content kind and ready-made tiles;
 * ProductsPanel::render shows the matching page and gives the tiles to the model, from which
 * QuickSaleTileDelegate paints them. User input leaves through the Actions callbacks, and the
 * panel changes what it shows only when the next slice arrives. A tap on a picture reaches the
 * delegate first, which remembers it so that the grid's click handler can leave that tap alone.
 * Two helpers watch the grid's viewport, one fitting the cell width and one showing that more
 * tiles lie below.
 */
#include "features/quick_sale/presentation/favourites_panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/page_search_bar.h"
#include "shared/presentation/text_fields/placeholder_fit.h"

namespace marvo {

namespace {

// Page names inside _content, shared by the constructor, buildPlaceholders() and render(). An
// opened category and the search results have no name of their own, as they use the favourites
// page.
const QString kFavourites = QStringLiteral("favourites");
const QString kNoFavourites = QStringLiteral("noFavourites");
const QString kNothingFound = QStringLiteral("nothingFound");
const QString kNothing = QStringLiteral("nothing");

QColor tileColour(QRgb rgb) { return AppColors::color(rgb); }

// Text in `rect`, at most `lines` lines; a longer text is cut at the last whole word that fits.
void drawTileText(QPainter* p, const QRect& rect, const QString& text, const QFont& font, QColor colour, int flags) {
    p->setFont(font);
    p->setPen(colour);
    // The rectangle is the only limit on height: text wraps between words, and what does not fit
    // in the rectangle is clipped.
    p->drawText(rect, flags | Qt::TextWordWrap, text);
}

// Text in `rect` on at most `lines` lines, with every occurrence of `query` in the accent colour.
void drawHighlightedText(QPainter* p, const QRect& rect, const QString& text, const QString& query, const QFont& font,
                         QColor colour, int lines) {
    QTextLayout layout(text, font);
    QList<QTextLayout::FormatRange> ranges;
    int at = 0;
    // The format ranges need offsets into the whole text, so at adds up the lengths of the runs.
    // Runs of 1, 2 and 3 characters with the middle one highlighted give one range with start 1
    // and length 2.
    for (const auto& run : grocery_helpers::highlightSearchText(text, query)) {
        if (run.highlighted) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = static_cast<int>(run.text.size());
            range.format.setForeground(tileColour(AppColors::primary));
            ranges << range;
        }
        at += static_cast<int>(run.text.size());
    }
    layout.setFormats(ranges);
    QTextOption option;
    // Breaks between words where it can and inside a word where it must, so a long barcode or an
    // unspaced name still stays within the width.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    // Lines are created only up to the limit, and text beyond the last one is never laid out.
    // createLine() returns an invalid line once the text is used up, which ends the loop early for
    // short or empty text.
    for (int n = 0; n < lines; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(rect.width());
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Colours the runs without a format of their own; the highlighted ranges keep their accent
    // foreground.
    p->setPen(colour);
    // Keeps the clip from reaching whatever is painted on the tile afterwards.
    p->save();
    p->setClipRect(rect);
    layout.draw(p, rect.topLeft());
    p->restore();
}

// The box is as wide as its text plus 10 and sticks out of the top right corner of the given
// rectangle. A text 14 pixels wide gives w = 24, so the box runs from 18 left of the right edge to
// 5 beyond it and begins 6 above the top.
void drawHotKey(QPainter* p, const QRect& at, const QString& text) {
    QFont font = AppStyle::baseFont(11, QFont::Bold);
    const int w = QFontMetrics(font).horizontalAdvance(text) + 10;
    const QRect box(at.right() - w + 6, at.top() - 6, w, 18);
    QPainterPath path;
    path.addRoundedRect(box, 5, 5);
    p->fillPath(path, tileColour(AppColors::white));
    p->setPen(tileColour(AppColors::borderGrey));
    p->drawPath(path);
    drawTileText(p, box, text, font, tileColour(AppColors::textGrey), Qt::AlignCenter);
}

// A round badge at the card's top right corner.
void drawBadge(QPainter* p, const QRect& card, const QString& sign, QRgb fill) {
    // The remove badge and both search badges share this place. paintRecord keeps the stock text
    // clear of it.
    const QRect badge(card.right() - 26, card.top() + 6, 20, 20);
    QPainterPath round;
    round.addEllipse(badge);
    p->fillPath(round, tileColour(fill));
    drawTileText(p, badge, sign, AppStyle::baseFont(14, QFont::Bold), tileColour(AppColors::white), Qt::AlignCenter);
}

void drawTileStar(QPainter* p, const QRect& at) { p->drawPixmap(at.topLeft(), AppIcons::get(QStringLiteral("star"), tileColour(AppColors::warning), at.width())); }

}  // namespace

// The order of the tests is the precedence: an opened category wins over a search text, and a
// search text wins over the favourites, loaded or not. The tiles stay empty for the two states
// without a grid of favourites, not loaded and none set.
ProductsPanelSlice productsPanelOf(const GroceryState& state, const GroceryFavouritesState& favourites,
                                   const GroceryProductSearchState& search, const QString& searchText,
                                   const QString& currency) {
    using C = ProductsPanelSlice::Content;
    ProductsPanelSlice slice;
    slice.wholesale = state.wholeSaleEnabled;
    slice.keyboardOn = state.showScreenKeyboard;
    // The search bar gives way to the category header while a category is open.
    slice.searchShown = !favourites.selectedFavoriteCategory;
    if (favourites.selectedFavoriteCategory) {
        slice.content = C::category;
        slice.categoryName = favourites.selectedFavoriteCategory->name;
        slice.tiles = quick_sale_tiles::categoryProductTiles(state, favourites, currency);
    } else if (!searchText.isEmpty()) {
        slice.content = search.searchItems.empty() ? C::nothingFound : C::results;
        slice.tiles = quick_sale_tiles::searchTiles(state, favourites, search, currency);
        // The tiles carry the text they were found by, so the delegate can colour the matches
        // without knowing about the search.
        for (auto& tile : slice.tiles) tile.highlight = searchText;
    } else if (!favourites.favoritesLoaded) {
        // Until the list is loaded it is not known to be empty, so a blank page stands in for the
        // invitation to set favourites up.
        slice.content = C::nothing;
    } else if (favourites.favorites.empty()) {
        slice.content = C::noFavourites;
    } else {
        slice.content = C::favourites;
        slice.tiles = quick_sale_tiles::favouriteTiles(state, favourites, currency);
    }
    return slice;
}

// Paints from the back to the front: card, picture, texts, then badges. Empty slots and the edit
// tile return early, and each way out restores the painter, since the view goes on to use it for
// the next tile.
void QuickSaleTileDelegate::paintRecord(QPainter* p, const QStyleOptionViewItem& option, const QuickSaleTile& tile) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // imageRect() repeats these margins and those of body below. All of them have to change
    // together, or taps on a picture are tested against the wrong place.
    const QRect card = option.rect.adjusted(4, 6, -4, -2);
    QPainterPath path;
    path.addRoundedRect(card, 16, 16);
    if (tile.kind == QuickSaleTile::Kind::emptySlot) {
        // An empty slot of the editor: a dashed outline and the hot key a tile there gets.
        QPen dashes(tileColour(AppColors::borderGrey), 1.5);
        // Qt measures dashes in pen widths, so dividing by the width of 1.5 gives dashes of 10
        // pixels and gaps of 5.
        dashes.setDashPattern({10.0 / 1.5, 5.0 / 1.5});
        p->setPen(dashes);
        p->drawPath(path);
        if (!tile.hotKey.isEmpty())
            drawTileText(p, card, tile.hotKey, AppStyle::baseFont(28, QFont::Bold), tileColour(AppColors::disabledGrey), Qt::AlignCenter);
        p->restore();
        return;
    }
    const bool hovered = option.state & QStyle::State_MouseOver;
    // The edit tile keeps its grey under the mouse; the other cards change colour.
    p->fillPath(path, tileColour(tile.kind == QuickSaleTile::Kind::edit ? AppColors::panelGrey
                           : hovered                             ? AppColors::rowHover
                                                                 : AppColors::white));
    p->setPen(QPen(tileColour(AppColors::divider), 1));
    p->drawPath(path);
    if (tile.kind == QuickSaleTile::Kind::edit) {
        const QPixmap pen = AppIcons::get(QStringLiteral("pen"), tileColour(AppColors::primary), 36);
        // The pixmap's size is in device pixels and the card's in logical ones, so half the size
        // is divided by the pixel ratio. A pixmap 72 wide at ratio 2 is shifted by 72 / 2 / 2 =
        // 18, half of the 36 asked for.
        p->drawPixmap(card.center() - QPoint(pen.width() / 2, pen.height() / 2) / pen.devicePixelRatio(), pen);
        p->restore();
        return;
    }
    const QRect body = card.adjusted(12, 12, -12, -10);
    const QRect avatar = imageRect(option.rect);
    QPainterPath square;
    square.addRoundedRect(avatar, 10, 10);
    // Empty both for a tile without a product and for a product without an image; either way the
    // placeholder is drawn.
    const QString address = tile.product ? tile.product->image.value_or(QString()) : QString();
    if (tile.kind == QuickSaleTile::Kind::category) {
        // The tile's own colours go through fromRgba, which honours the alpha byte, so a colour
        // left at 0 would paint nothing visible.
        p->fillPath(square, QColor::fromRgba(tile.avatarColour));
        drawTileText(p, avatar, tile.avatarLetter, AppStyle::baseFont(20, QFont::Bold), tileColour(AppColors::white), Qt::AlignCenter);
    } else if (address.isEmpty() || !_pictures->draw(p, avatar, address, 10)) {
        p->fillPath(square, tileColour(AppColors::keyGrey));
        // The avatar is 40 pixels square, and 8 off each side leaves just the 24 of the icon.
        p->drawPixmap(avatar.adjusted(8, 8, -8, -8).topLeft(), AppIcons::get(QStringLiteral("cube"), tileColour(AppColors::disabledGrey), 24));
    }
    if (!tile.hotKey.isEmpty()) drawHotKey(p, avatar, tile.hotKey);
    if (!tile.stock.isEmpty()) {
        // The badge starts 26 left of the card's right edge. The body already ends 12 inside that
        // edge, and 24 more ends the stock text about 10 pixels before the badge.
        const int badgeRoom = tile.removable || tile.searchBadge != QuickSaleTile::SearchBadge::none ? 24 : 0;
        const QRect stock(avatar.right() + 8, body.top(), body.right() - avatar.right() - 8 - badgeRoom, 20);
        drawTileText(p, stock, tile.stock, AppStyle::baseFont(12, QFont::DemiBold),
                 tileColour(tile.stockNegative ? AppColors::error : AppColors::textGrey), Qt::AlignRight | Qt::AlignTop);
    }
    const QFont nameFont = AppStyle::baseFont(14, QFont::DemiBold);
    // The name's place is two lines high even for a short name.
    const int nameHeight = QFontMetrics(nameFont).lineSpacing() * 2;
    const QRect name(body.left(), avatar.bottom() + 6, body.width(), nameHeight);
    if (tile.highlight.isEmpty()) drawTileText(p, name, tile.title, nameFont, tileColour(AppColors::black), Qt::AlignLeft | Qt::AlignTop);
    else drawHighlightedText(p, name, tile.title, tile.highlight, nameFont, tileColour(AppColors::black), 2);
    // The width is cut by 22 so that a long price or count does not run under the 18 pixel star in
    // the corner.
    const QRect bottom(body.left(), body.bottom() - 18, body.width() - 22, 20);
    if (tile.kind == QuickSaleTile::Kind::product && !tile.subtitle.isEmpty()) {
        const QRect barcode(body.left(), bottom.top() - 18, body.width(), 16);
        const QFont small = AppStyle::baseFont(11, QFont::Medium);
        if (tile.highlight.isEmpty())
            drawTileText(p, barcode, tile.subtitle, small, tileColour(AppColors::disabledGrey), Qt::AlignLeft | Qt::AlignVCenter);
        else drawHighlightedText(p, barcode, tile.subtitle, tile.highlight, small, tileColour(AppColors::disabledGrey), 1);
    }
    // The bottom line holds a product's price, and for a category its product count, which is why
    // only products draw the subtitle as a barcode above.
    if (tile.kind == QuickSaleTile::Kind::product) {
        drawTileText(p, bottom, tile.price, AppStyle::baseFont(14, QFont::Bold), QColor::fromRgba(tile.priceRole), Qt::AlignLeft | Qt::AlignVCenter);
    } else {
        drawTileText(p, bottom, tile.subtitle, AppStyle::baseFont(12, QFont::Medium), tileColour(AppColors::textGrey), Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (tile.star) drawTileStar(p, QRect(body.right() - 18, body.bottom() - 17, 18, 18));
    if (tile.removable) drawBadge(p, card, QStringLiteral("−"), AppColors::error);
    if (tile.searchBadge == QuickSaleTile::SearchBadge::add) drawBadge(p, card, QStringLiteral("+"), AppColors::primary);
    if (tile.searchBadge == QuickSaleTile::SearchBadge::added) drawBadge(p, card, QStringLiteral("−"), AppColors::disabledGrey);
    p->restore();
}

// The parent should be the view that is painted. The pictures' callback looks it up again at each
// call and repaints its viewport; a parent that is no item view gets no repaint.
QuickSaleTileDelegate::QuickSaleTileDelegate(const RecordListModel<QuickSaleTile>& model, QObject* parent)
    : RecordDelegate(model, parent),
      _pictures(new DrawnPictures(
          QSize(40, 40),
          [this] {
              if (auto* view = qobject_cast<QAbstractItemView*>(this->parent())) view->viewport()->update();
          },
          this)) {}

// Used for painting and for testing taps alike, so both agree on where the picture is. A cell at
// 0,0 has its card at 4,6 and its body at 16,18, where the 40 by 40 picture starts.
QRect QuickSaleTileDelegate::imageRect(const QRect& cell) {
    const QRect body = cell.adjusted(4, 6, -4, -2).adjusted(12, 12, -12, -10);
    return {body.topLeft(), QSize(40, 40)};
}

std::optional<QImage> QuickSaleTileDelegate::picture(const QString& address) const { return _pictures->picture(address); }

// Returning false leaves the release to the view's usual handling. Without an imageTapped handler,
// as in the favourites editor, that happens for each tap, so a tap on a picture there counts as a
// tap on its tile.
bool QuickSaleTileDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) {
    // A tap on a product's picture opens the picture instead of acting on the tile.
    if (event->type() != QEvent::MouseButtonRelease || !imageTapped || !index.isValid()) return false;
    const auto* records = dynamic_cast<const RecordListModel<QuickSaleTile>*>(model);
    if (!records || index.row() >= records->rowCount()) return false;
    const QuickSaleTile& tile = records->at(index.row());
    const QString address = tile.product ? tile.product->image.value_or(QString()) : QString();
    if (tile.kind != QuickSaleTile::Kind::product || address.isEmpty()) return false;
    if (!imageRect(option.rect).contains(static_cast<QMouseEvent*>(event)->position().toPoint())) return false;
    // The view still emits clicked after this event, so the index is noted for tookTap(). It is
    // set before the callback runs, so the note is in place whatever the callback does.
    _pictureTap = index;
    imageTapped(address);
    return true;
}

// Answers once per picture tap: the note is dropped whichever index asks, so it cannot swallow a
// later tap on the same tile.
bool QuickSaleTileDelegate::tookTap(const QModelIndex& index) {
    const bool took = _pictureTap.isValid() && _pictureTap == index;
    _pictureTap = QPersistentModelIndex();
    return took;
}

// imageTapped may be left unset, as it is tested before use. The other actions are called without
// a test, so the caller has to supply them.
ProductsPanel::ProductsPanel(Actions actions, QWidget* parent) : Section(parent), _a(std::move(actions)) {
    setObjectName(QStringLiteral("quickSaleProducts"));
    _clear = button(QString(), ButtonKind::secondary, [this] { _a.clearSearch(); });
    _clear->setObjectName(QStringLiteral("grocery_search_clear"));
    {
        // The parameters are taken as a copy, so a change shows only after setParams(). The
        // wholesale and keyboard buttons are altered the same way.
        auto p = _clear->params();
        p.text = QStringLiteral("✕");
        p.textColor = tileColour(AppColors::error);
        p.width = 56;
        _clear->setParams(p);
    }
    GrocerySearchField::Params search;
    search.hintText = l10n("SEARCH_PRODUCT_HINT");
    search.autofocus = true;
    search.onChanged = [this](const QString& text) { _a.searchEdited(text); };
    search.prefixIcon = new PlainLabel;
    static_cast<QLabel*>(search.prefixIcon)->setPixmap(AppIcons::search(tileColour(AppColors::disabledGrey), 24));
    _search = new GrocerySearchField(search);
    _search->setObjectName(QStringLiteral("grocery_search_field"));
    // Beside the side menu at 1366 wide the whole hint does not fit: the short one stands in.
    keepPlaceholderWhole(_search->lineEdit(), l10n("SEARCH_PRODUCT_HINT"), l10n("SEARCH_PRODUCT_HINT_SHORT"));
    _keyboard = button(l10n("GROCERY_KEYBOARD"), ButtonKind::secondary, [this] { _a.toggleKeyboard(); });
    _keyboard->setObjectName(QStringLiteral("grocery_keyboard_toggle"));
    // Kept as one widget so that render() can hide the field and both buttons together.
    _searchBar = layout::Row{layout::Cell{_search, 1}, _clear, _keyboard}.spacing(Space::s).widget();
    _wholesale = button(l10n("GROCERY_WHOLESALE_PRICES_ENABLED"), ButtonKind::primary, [this] { _a.wholesaleOff(); });
    {
        auto p = _wholesale->params();
        p.color = tileColour(AppColors::wholesale);
        _wholesale->setParams(p);
    }
    auto* back = new CircularButton({[this] { _a.closeCategory(); }});
    back->setObjectName(QStringLiteral("grocery_category_back"));
    _categoryName = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _categoryHeader = layout::Row{back, layout::Cell{_categoryName, 1}}.spacing(Space::m).widget();

    _tiles = new RecordListModel<QuickSaleTile>([](const QuickSaleTile& t) { return t.title; }, this);
    _grid = new QListView;
    _grid->setObjectName(QStringLiteral("grocery_grid"));
    setUpRecordView(*_grid, RecordLayout::grid, QuickSaleTileDelegate::kCell);
    // With the scroll bar hidden, the cue made below is what tells the user that there are more
    // tiles.
    _grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid->setMouseTracking(true);
    _delegate = new QuickSaleTileDelegate(*_tiles, _grid);
    _delegate->imageTapped = [this](const QString& address) {
        if (_a.imageTapped) _a.imageTapped(address);
    };
    _grid->setItemDelegate(_delegate);
    new TileGridFitter(*_grid, *_delegate);
    _cue = new ScrollCue(*_grid);
    _grid->setModel(_tiles);
    // Taps on tiles do not take the keyboard focus, so typing can go on in the search field.
    _grid->setFocusPolicy(Qt::NoFocus);
    setSurface(_grid->viewport(), Surface::panel);
    QObject::connect(_grid, &QListView::clicked, this, [this](const QModelIndex& index) {
        // The delegate has already handled a tap on a picture. Without this test the same tap
        // would also act on the tile.
        if (!index.isValid() || _delegate->tookTap(index)) return;
        // A copy, because the action may lead to a render() that replaces the model's records
        // while the tile is still in use.
        const QuickSaleTile tile = _tiles->at(index.row());
        if (tile.kind == QuickSaleTile::Kind::edit) return _a.editFavourites();
        _a.tileTapped(tile);
    });
    // Has to exist before buildPlaceholders(), which adds the remaining two pages to it.
    _content = layout::stack({{kFavourites, _grid}, {kNothing, new QWidget}});
    buildPlaceholders();
    layout::Column{_searchBar, _wholesale, _categoryHeader, layout::Cell{_content, 1}}.spacing(Space::s).attachTo(this);
}

// The set-up button runs the same action as the grid's edit tile, which is not on screen while
// this page stands in for the grid.
QWidget* ProductsPanel::buildPlaceholders() {
    auto* setUp = button(l10n("GROCERY_FAVORITES_SETUP"), ButtonKind::primary, [this] { _a.editFavourites(); });
    auto* pen = new PlainLabel;
    pen->setPixmap(AppIcons::get(QStringLiteral("pen"), tileColour(AppColors::disabledGrey), 64));
    pen->setAlignment(Qt::AlignCenter);
    auto* title = styledText(l10n("GROCERY_FAVORITES_EMPTY_TITLE"), TextStyle::sectionTitle, Tone::strong);
    auto* text = styledText(l10n("GROCERY_FAVORITES_EMPTY_SUBTITLE"), TextStyle::body, Tone::hint);
    for (auto* l : {title, text}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    // The stretches above and below keep the content in the middle of the page's height.
    auto* empty = layout::Column{layout::stretch, pen, title, text, layout::Cell{setUp, 0, Qt::AlignHCenter}, layout::stretch}
                      .spacing(Space::m)
                      .widget();
    auto* foundTitle = styledText(l10n("GROCERY_SEARCH_NOTHING_FOUND"), TextStyle::sectionTitle, Tone::strong);
    auto* foundText = styledText(l10n("GROCERY_SEARCH_TRY_OTHER_VALUES"), TextStyle::body, Tone::hint);
    for (auto* l : {foundTitle, foundText}) {
        l->setAlignment(Qt::AlignCenter);
        l->setWordWrap(true);
    }
    auto* nothingFound = layout::Column{layout::stretch, foundTitle, foundText, layout::stretch}.spacing(Space::s).widget();
    _content->addPage(kNoFavourites, empty);
    _content->addPage(kNothingFound, nothingFound);
    return empty;
}

// Becomes a child of the grid and is deleted with it, so callers create it and keep no pointer.
TileGridFitter::TileGridFitter(QListView& grid, QuickSaleTileDelegate& delegate)
    : QObject(&grid), _grid(grid), _delegate(delegate) {
    grid.viewport()->installEventFilter(this);
}

bool TileGridFitter::eventFilter(QObject* watched, QEvent* event) {
    // While the grid is being taken down it is a grid no more: nothing to fit.
    if (event->type() != QEvent::Resize || !qobject_cast<QListView*>(parent())) return QObject::eventFilter(watched, event);
    if (watched == _grid.viewport()) {
        const int width = _grid.viewport()->width();
        // As many cells as fit at their normal width, but at least two, which also rules out a
        // division by zero. The cells then widen to share the room: with a normal width of 150, a
        // viewport of 1000 gives 6 columns of (1000 - 4) / 6 = 166.
        const int columns = std::max(2, width / QuickSaleTileDelegate::kCell.width());
        const QSize cell((width - 4) / columns, QuickSaleTileDelegate::kCell.height());
        // An unchanged cell skips the layout, so a resize in height alone costs nothing. The
        // delegate and the view both get the new size before the items are laid out, or tiles and
        // grid would disagree.
        if (_grid.gridSize() != cell) {
            _delegate.setCell(cell);
            _grid.setGridSize(cell);
            _grid.doItemsLayout();
        }
    }
    // The event is only watched; the viewport still gets to handle it.
    return QObject::eventFilter(watched, event);
}

// A child of the scroll area and not of its viewport, so it stays in place while the tiles scroll.
// Taps pass through it to the tiles it covers.
ScrollCue::ScrollCue(QAbstractScrollArea& area) : QWidget(&area), _area(area) {
    setObjectName(QStringLiteral("grocery_scroll_cue"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    area.viewport()->installEventFilter(this);
    QScrollBar* bar = area.verticalScrollBar();
    QObject::connect(bar, &QScrollBar::valueChanged, this, [this] { follow(); });
    // The range changes when tiles are added or removed, which can happen without any scrolling.
    QObject::connect(bar, &QScrollBar::rangeChanged, this, [this] { follow(); });
    follow();
}

bool ScrollCue::eventFilter(QObject* watched, QEvent* event) {
    // The parent test stands first so that _area is not touched once the grid is being taken down.
    if (qobject_cast<QAbstractScrollArea*>(parentWidget()) && watched == _area.viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) follow();
    return QWidget::eventFilter(watched, event);
}

// Over the viewport's foot, while anything lies below what it shows.
void ScrollCue::follow() {
    // While the grid is being taken down it is a scroll area no more: nothing to follow.
    if (!qobject_cast<QAbstractScrollArea*>(parentWidget())) return;
    // The viewport's geometry is in the area's coordinates, the same as this widget's. bottom() is
    // the last row inside, hence the + 1: a viewport 600 high from 0 has bottom() 599, and a
    // kHeight of 60 puts the cue at 540.
    const QRect port = _area.viewport()->geometry();
    setGeometry(port.left(), port.bottom() + 1 - kHeight, port.width(), kHeight);
    const QScrollBar* bar = _area.verticalScrollBar();
    // Hidden at the end of the list, and also when all tiles fit, since the value then equals the
    // maximum.
    setVisible(bar->value() < bar->maximum());
    // The viewport is a sibling and would otherwise be able to cover the cue.
    raise();
}

void ScrollCue::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor ground = tileColour(AppColors::panelLightGrey);
    QLinearGradient fade(0, 0, 0, height());
    QColor clear = ground;
    // The same colour at zero opacity, so the fade changes only how much of the tiles shows
    // through. It is solid from 70 percent of the height down.
    clear.setAlpha(0);
    fade.setColorAt(0, clear);
    fade.setColorAt(0.7, ground);
    fade.setColorAt(1, ground);
    p.fillRect(rect(), fade);
    // A chevron pointing down, in a round white button's look.
    const QRect round(width() / 2 - 14, height() - 30, 28, 28);
    QPainterPath circle;
    circle.addEllipse(round);
    p.fillPath(circle, tileColour(AppColors::white));
    p.setPen(QPen(tileColour(AppColors::borderGrey), 1));
    p.drawPath(circle);
    p.setPen(QPen(tileColour(AppColors::primary), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = QRectF(round).center();
    // y grows downwards, so the middle point, 3 below the centre, is the tip.
    p.drawPolyline(QPolygonF{c + QPointF(-6, -3), c + QPointF(0, 3), c + QPointF(6, -3)});
}

// Names the page, not the content kind: an opened category and search results both report the
// favourites page.
QString ProductsPanel::shownContent() const { return _content->currentName(); }

void ProductsPanel::render(const ProductsPanelSlice& slice) {
    using C = ProductsPanelSlice::Content;
    _searchBar->setVisible(slice.searchShown);
    _wholesale->setVisible(slice.wholesale);
    _categoryHeader->setVisible(slice.content == C::category);
    _categoryName->setText(slice.categoryName);
    // Read from the field itself, as the slice does not carry the text. The button therefore
    // follows the typing only when a render comes after it.
    _clear->setVisible(!_search->lineEdit()->text().isEmpty());
    {
        auto p = _keyboard->params();
        applyButtonKind(p, slice.keyboardOn ? ButtonKind::primary : ButtonKind::secondary);
        _keyboard->setParams(p);
    }
    // Slices also arrive for changes that leave the tiles alone, such as the keyboard switch.
    // Comparing first spares the grid a reset then.
    if (_tiles->records() != slice.tiles) _tiles->setRecords(slice.tiles);
    switch (slice.content) {
    case C::nothing: _content->showPage(kNothing); break;
    case C::noFavourites: _content->showPage(kNoFavourites); break;
    case C::nothingFound: _content->showPage(kNothingFound); break;
    // Favourites, an opened category and search results share the one grid and differ only in
    // their tiles.
    default: _content->showPage(kFavourites); break;
    }
}

}  // namespace marvo
