/*
 * Lays out a strip of draggable photo tiles above a drop zone and keeps it in step with the list
 * passed to present. The section matches tiles to photos by id; a tile reads its picture on a
 * worker thread and paints it with the marks for its status. Buttons and drops change nothing
 * here: they call the owner's actions, and a new order shows once present is called with it. A
 * dragged tile moves freely until its release, when the section works out the target slot and lets
 * the layout put the tile back.
 */
#include "features/product_card/presentation/create/product_photo_section.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "features/product_card/domain/photo_rules.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo::product_card {

namespace {

constexpr int tileRadius = 12;
// Used to turn a drop point into a slot. It has to equal the spacing of the strip's row, which is
// set separately as Space::m, or drops far along the strip land in the wrong slot.
constexpr int tileGap = 12;
constexpr int dragThreshold = 4;

// The given alpha replaces the one in rgb, so colours are opaque unless a caller asks otherwise.
QColor role(QRgb rgb, int alpha = 255) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlpha(alpha);
    return c;
}

CustomButton* overlayButton(const QString& text, ButtonKind kind, std::function<void()> onPressed) {
    return button(text, kind, std::move(onPressed), {.height = 24, .fontSize = 12, .padding = QMargins(6, 0, 6, 0), .borderRadius = 12});
}

QWidget* guidePill(const char* icon, const char* text) {
    auto* mark = new PlainLabel;
    mark->setPixmap(AppIcons::get(QString::fromLatin1(icon), role(AppColors::textGrey), 16));
    return layout::Row{mark, styledText(l10n(text), TextStyle::caption, Tone::normal), layout::stretch}.spacing(Space::xs).widget();
}

}  // namespace

// The spinner and buttons must exist before setPhoto, which shows, hides and places them.
PhotoThumbnail::PhotoThumbnail(ProductPhotoSection& section, ProductPhotoEntity photo, QWidget* parent)
    : QWidget(parent), _section(section) {
    setFixedSize(side, side);
    setCursor(Qt::SizeAllCursor);
    setAttribute(Qt::WA_Hover);
    _spinner = new AppLoadingIndicator(24, role(AppColors::white), 900, this);
    _spinner->setGeometry((side - 24) / 2, (side - 24) / 2, 24, 24);
    // The button callbacks read _photo.id when pressed, not when made, so they name the photo the
    // tile holds at that moment.
    _makeMain = overlayButton(QStringLiteral("★"), ButtonKind::quiet, [this] { _section._actions.setMain(_photo.id); });
    setPlainToolTip(_makeMain, l10n("SET_AS_MAIN_PHOTO"));
    _replace = overlayButton(l10n("REPLACE"), ButtonKind::secondary, [this] { _section._actions.replace(_photo.id); });
    _delete = overlayButton(l10n("DELETE"), ButtonKind::danger, [this] { _section._actions.remove(_photo.id); });
    for (auto* b : {_makeMain, _replace, _delete}) b->setParent(this);
    setPhoto(photo);
}

QWidget* PhotoThumbnail::spinner() const { return _spinner; }

void PhotoThumbnail::setPhoto(const ProductPhotoEntity& photo) {
    _photo = photo;
    // A change of status or main mark keeps the decoded picture; only another path starts a read.
    // An empty path on a fresh tile equals the empty _pictureOf, so nothing is read and the
    // placeholder stays.
    if (_pictureOf != photo.localPath) {
        _pictureOf = photo.localPath;
        // Drops the old picture at once, so the tile shows the placeholder, not the wrong photo,
        // until the read ends.
        _picture = QImage();
        _tasks.start(readPicture(photo.localPath), QStringLiteral("PhotoThumbnail: picture"));
    }
    _spinner->setVisible(photo.status == ProductPhotoStatus::uploading);
    showControls();
    update();
}

// The path is taken by value because the coroutine outlives the call that started it. The worker
// gets its own copy and touches no member of the tile.
QCoro::Task<> PhotoThumbnail::readPicture(QString path) {
    QFuture<QImage> reading = QtConcurrent::run([path] { return readPhotoThumbnail(path); });
    // The inner lambda takes the future as a parameter, not a capture: parameters are kept in the
    // coroutine's frame, while captures would go with the temporary lambda.
    auto guarded = _tasks.guard([](QFuture<QImage> future) -> QCoro::Task<QImage> { co_return co_await future; }(reading));
    QImage picture = co_await std::move(guarded);
    // Reads may finish out of order. If the tile went from file A to file B, a late A finds
    // _pictureOf at B and is thrown away.
    if (_pictureOf != path) co_return;  // another file since
    _picture = std::move(picture);
    update();
}

// Has to run after each change of _hovered or _photo, as it derives the buttons' visibility from
// both. A failed photo still offers its buttons, so it can be replaced or deleted.
void PhotoThumbnail::showControls() {
    const bool offered = _hovered && _photo.status != ProductPhotoStatus::uploading;
    _makeMain->setVisible(offered && !_photo.isMain);
    _replace->setVisible(offered);
    _delete->setVisible(offered);
    if (!offered) return;
    const int inset = px(Space::xs);
    _makeMain->resize(_makeMain->sizeHint());
    // Takes the top right corner, where paintEvent draws the main badge; the two never meet, since
    // this button is hidden on the main photo.
    _makeMain->move(side - inset - _makeMain->width(), inset);
    // Long translations are cut to the tile's width less the insets, so the buttons do not stick
    // out of it.
    for (auto* b : {_replace, _delete}) b->resize(std::min(side - 2 * inset, b->sizeHint().width()), b->sizeHint().height());
    _replace->move((side - _replace->width()) / 2, (side - _replace->height()) / 2);
    _delete->move((side - _delete->width()) / 2, side - inset - _delete->height());
}

// Paints from the bottom up: picture, veil for the status, veil for the pointer, border, badge.
// The spinner and buttons are child widgets, so they come out above all of it.
void PhotoThumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
    p.setClipPath(clip);
    if (_picture.isNull()) {
        p.fillRect(rect(), role(AppColors::panelGrey));
        const QPixmap broken = AppIcons::get(QStringLiteral("image"), role(AppColors::disabledGrey), 32);
        p.drawPixmap((side - broken.width()) / 2, (side - broken.height()) / 2, broken);
    } else {
        // Scaled to cover the tile, cut in the middle.
        const QImage cover = _picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        // A 192 by 96 picture already covers the 96 tile, so it is drawn at x = (96 - 192) / 2 =
        // -48 and loses 48 on each side.
        p.drawImage(QPoint((side - cover.width()) / 2, (side - cover.height()) / 2), cover);
    }
    if (_photo.status == ProductPhotoStatus::uploading) p.fillRect(rect(), role(AppColors::black, 110));
    if (_photo.status == ProductPhotoStatus::failed) {
        p.fillRect(rect(), role(AppColors::error, 150));
        const QPixmap mark = AppIcons::get(QStringLiteral("exclamation"), role(AppColors::white), 24);
        p.drawPixmap((side - mark.width()) / 2, (side - mark.height()) / 2, mark);
    }
    if (_hovered && _photo.status != ProductPhotoStatus::uploading) p.fillRect(rect(), role(AppColors::black, 90));
    // The border is drawn unclipped, as the antialiased clip edge would thin it. Its half-pixel
    // inset puts the 1-pixel line on whole pixels.
    p.setClipping(false);
    p.setPen(QPen(role(AppColors::divider), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), tileRadius, tileRadius);
    if (_photo.isMain) {
        const QRectF badge(side - 26, 4, 22, 22);
        p.setPen(Qt::NoPen);
        p.setBrush(role(AppColors::primary));
        p.drawEllipse(badge);
        p.drawPixmap(badge.toRect().adjusted(4, 4, -4, -4), AppIcons::get(QStringLiteral("star"), role(AppColors::white), 14));
    }
}

void PhotoThumbnail::enterEvent(QEnterEvent*) {
    _hovered = true;
    showControls();
    update();
}

void PhotoThumbnail::leaveEvent(QEvent*) {
    _hovered = false;
    showControls();
    update();
}

void PhotoThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Kept in the tile's own coordinates: the point of the tile that stays under the pointer
    // during a drag.
    _pressedAt = event->position().toPoint();
    _dragging = false;
}

void PhotoThumbnail::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    // A small shake during a click does not start a drag: moves of 2 across and 1 down add up to 3
    // and are ignored, 2 and 2 reach the threshold.
    if (!_dragging && (event->position().toPoint() - _pressedAt).manhattanLength() >= dragThreshold) {
        _dragging = true;
        // Lifts the tile above its neighbours while it passes over them; the order in the layout
        // is unaffected.
        raise();
    }
    // The position is relative to the tile, so the difference is how far it lags behind: a tile at
    // x 108, pressed at 20 with the pointer now at 35, moves to 123.
    if (_dragging) move(mapToParent(event->position().toPoint() - _pressedAt));
}

void PhotoThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !_dragging) return;
    _dragging = false;
    // Keep this last: it can run the owner's reorder action, and a call to present from there may
    // delete tiles.
    _section.dropped(*this, event->globalPosition().toPoint());
}

ProductPhotoSection::ProductPhotoSection(Actions actions, QWidget* parent) : QWidget(parent), _actions(std::move(actions)) {
    setObjectName(QStringLiteral("productPhotoSection"));
    _strip = new QWidget;
    // The row begins with just a stretch. Tiles are inserted before it, which keeps them packed at
    // the start.
    layout::Row{layout::stretch}.spacing(Space::m).into(_stripRow).attachTo(_strip);
    _guide = layout::Row{layout::Cell{guidePill("star", "MAIN_PHOTO"), 1}, layout::Cell{guidePill("draggable", "DRAG_TO_REORDER"), 1}}
                 .spacing(Space::m)
                 .widget();
    auto* icon = new PlainLabel;
    icon->setPixmap(AppIcons::get(QStringLiteral("image"), role(AppColors::textGrey), 32));
    auto* inside = layout::Column{layout::stretch,
                                  layout::Cell{icon, 0, Qt::AlignHCenter},
                                  layout::Cell{styledText(l10n("UPLOAD_PHOTO_DRAG"), TextStyle::bodySmall, Tone::strong), 0, Qt::AlignHCenter},
                                  layout::Cell{styledText(l10n("OR_SEPARATOR"), TextStyle::caption, Tone::hint), 0, Qt::AlignHCenter},
                                  layout::Cell{styledText(l10n("CLICK_TO_BROWSE"), TextStyle::bodySmall, Tone::accent), 0, Qt::AlignHCenter},
                                  layout::stretch}
                       .spacing(Space::xxs)
                       .widget();
    _dropzone = new WidgetButton(inside, {.onTap = [this] { _actions.add(); },
                                          .color = role(AppColors::panelLightGrey),
                                          .borderColor = role(AppColors::borderGrey),
                                          .height = 192});
    _dropzone->setObjectName(QStringLiteral("productPhotoDropzone"));
    layout::Column{styledText(l10n("PHOTO"), TextStyle::bodySmall, Tone::strong), _strip, _guide, _dropzone}.spacing(Space::m).attachTo(this);
    // Sets the empty state, with strip and guide hidden and a tall drop zone. It needs all the
    // widgets made above.
    present({});
}

// Photos past shownPhotos get no tile, though they still count for whether the strip is shown.
void ProductPhotoSection::present(const std::vector<ProductPhotoEntity>& photos) {
    const std::size_t shown = std::min<std::size_t>(photos.size(), shownPhotos);
    // Tiles keep their photo by id, so a reorder moves pictures without decoding them again.
    std::vector<PhotoThumbnail*> next;
    for (std::size_t i = 0; i < shown; ++i) {
        auto it = std::find_if(_tiles.begin(), _tiles.end(), [&](auto* t) { return t && t->photo().id == photos[i].id; });
        PhotoThumbnail* tile = nullptr;
        if (it != _tiles.end()) {
            // A reused tile is taken out of _tiles by nulling its slot. That saves it from the
            // delete below and stops a second photo with the same id from claiming it.
            tile = *it;
            *it = nullptr;
            tile->setPhoto(photos[i]);
        } else {
            tile = new PhotoThumbnail(*this, photos[i]);
        }
        next.push_back(tile);
    }
    // What is left here belongs to photos no longer shown; deleting the null slots does nothing. A
    // deleted tile also leaves the row's layout.
    for (auto* gone : _tiles) delete gone;
    _tiles = next;
    // Inserting a tile that is already in the row moves it, so going through the new order from
    // index 0 sorts the row and leaves the stretch last.
    for (std::size_t i = 0; i < _tiles.size(); ++i) _stripRow->insertWidget(static_cast<int>(i), _tiles[i]);
    _strip->setVisible(!photos.empty());
    _guide->setVisible(!photos.empty());
    auto params = _dropzone->params();
    params.height = photos.empty() ? 192 : 120;
    _dropzone->setParams(params);
}

void ProductPhotoSection::dropped(const PhotoThumbnail& tile, QPoint globalPos) {
    const auto from = static_cast<int>(std::find(_tiles.begin(), _tiles.end(), &tile) - _tiles.begin());
    const int x = _strip->mapFromGlobal(globalPos).x();
    const int last = static_cast<int>(_tiles.size()) - 1;
    // The pointer decides the slot, not the tile's edge: with a step of 96 + 12 = 108, x = 250
    // gives slot 2. Drops beyond either end count as the first or last slot.
    const int final = std::clamp(x / (PhotoThumbnail::side + tileGap), 0, last);
    _stripRow->invalidate();  // the dragged tile goes back to its place until the list says otherwise
    _stripRow->activate();
    // A tile not found in _tiles gives from = last + 1 and is ignored, as is a drop on its own
    // slot.
    if (from > last || final == from) return;
    // The target is counted with the photo still in the list, so a move to the right needs one
    // more: from 0 to slot 2 reports 3, while from 3 to slot 1 reports 1.
    _actions.reorder(from, from < final ? final + 1 : final);
}

}  // namespace marvo::product_card
