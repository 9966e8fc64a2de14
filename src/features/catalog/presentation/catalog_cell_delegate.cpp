/*
 * Paints two special kinds of catalogue cell and reports clicks on them. The model's roles decide
 * the kind: a valid image URL value makes a picture cell, a positive number of further barcodes
 * adds a "+N" badge, and the rest goes to the base delegate. Painting and click handling take
 * their rectangles from the same static functions, so what is drawn is also what can be pressed.
 */
#include "features/catalog/presentation/catalog_cell_delegate.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "features/catalog/presentation/catalog_table_model.h"

namespace marvo {

namespace {
// Used twice, between the text and the badge and between the badge and the cell's right edge;
// sizeHint therefore adds it twice.
constexpr int badgeGap = 8;
constexpr int badgePadding = 6;

// Measuring, sizing and drawing share this text, so the badge's width fits what is written in it.
QString badgeText(int count) { return QStringLiteral("+%1").arg(count); }

// Valid is not the same as filled: an empty URL still makes a picture cell, one that shows the
// placeholder and cannot be pressed.
bool isPicture(const QModelIndex& index) { return index.data(CatalogTableModel::imageUrlRole).isValid(); }
int furtherBarcodes(const QModelIndex& index) { return index.data(CatalogTableModel::additionalBarcodesRole).toInt(); }
}  // namespace

QRect CatalogCellDelegate::pictureRect(const QRect& cell) {
    // QRect::center() rounds down for even sizes, which the + 1 makes up for: in a cell 100 wide
    // from 0 the centre is 49, and the box runs from 26 to 73 with 26 pixels free on each side.
    return {cell.center().x() - pictureSide / 2 + 1, cell.center().y() - pictureSide / 2 + 1, pictureSide, pictureSide};
}

QRect CatalogCellDelegate::barcodesBadgeRect(const QRect& cell, const QFontMetrics& metrics, int count) {
    const int width = metrics.horizontalAdvance(badgeText(count)) + 2 * badgePadding;
    const int height = metrics.height() + 4;
    // QRect::right() is the last pixel inside, hence the + 1: in a cell 100 wide from 0, a badge
    // 30 wide covers 62 to 91 and leaves the gap of 8.
    return {cell.right() - width - badgeGap + 1, cell.center().y() - height / 2 + 1, width, height};
}

void CatalogCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (isPicture(index)) {
        QStyleOptionViewItem background = option;
        initStyleOption(&background, index);
        // The style draws only the cell's background and its selected state; text and icon are
        // removed, or the picture would also appear as an ordinary decoration.
        background.text.clear();
        background.icon = {};
        background.features &= ~QStyleOptionViewItem::HasDecoration;
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);
        const QRect box = pictureRect(option.rect);
        QPainterPath frame;
        frame.addRoundedRect(QRectF(box), 8, 8);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QImage image = index.data(Qt::DecorationRole).value<QImage>();
        if (!image.isNull()) {
            // The picture covers the box: cropped to fill it, centred.
            const double scale = std::max(double(box.width()) / image.width(), double(box.height()) / image.height());
            // The part of the image that fills the box, in image pixels: a 96 x 48 image has scale
            // 1, so a 48 x 48 piece is taken from x = 24.
            const QSizeF crop(box.width() / scale, box.height() / scale);
            const QRectF from(QPointF((image.width() - crop.width()) / 2, (image.height() - crop.height()) / 2), crop);
            painter->setClipPath(frame);
            painter->drawImage(QRectF(box), image, from);
            // The clip is lifted before the frame is drawn, since it would cut off the outer half
            // of the line.
            painter->setClipping(false);
        } else {
            const QPixmap icon = AppIcons::get(QStringLiteral("image"), AppColors::color(AppColors::disabledGrey), 24);
            // The pixmap's size is in device pixels; divided by the ratio, 48 pixels at ratio 2
            // count as 24 when centring.
            const QSizeF size = QSizeF(icon.size()) / icon.devicePixelRatio();
            painter->drawPixmap(QPointF(box.center().x() - size.width() / 2 + 0.5, box.center().y() - size.height() / 2 + 0.5),
                                icon);
        }
        painter->setPen(QPen(AppColors::color(AppColors::divider), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(frame);
        painter->restore();
        return;
    }
    const int further = furtherBarcodes(index);
    if (further <= 0) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // The barcode keeps the room the "+N" leaves it.
    QStyleOptionViewItem text = option;
    const QRect badge = barcodesBadgeRect(option.rect, option.fontMetrics, further);
    // Only the right edge moves, so the text keeps its place and is shortened before the badge.
    text.rect.setRight(badge.left() - badgeGap);
    QStyledItemDelegate::paint(painter, text, index);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(AppColors::color(AppColors::panelGrey));
    painter->drawRoundedRect(QRectF(badge), 6, 6);
    painter->setPen(AppColors::color(AppColors::textGrey));
    painter->drawText(badge, Qt::AlignCenter, badgeText(further));
    painter->restore();
}

QSize CatalogCellDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The box with 16 pixels on each side and 4 above and below, 80 x 56 in all.
    if (isPicture(index)) return {pictureSide + 32, pictureSide + 8};
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Adds what paint takes from the text: a "+N" 20 pixels wide needs 20 + 12 + 16 = 48 more.
    if (const int further = furtherBarcodes(index); further > 0)
        size.rwidth() += option.fontMetrics.horizontalAdvance(badgeText(further)) + 2 * badgePadding + 2 * badgeGap;
    return size;
}

bool CatalogCellDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) {
    if (event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint at = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && isPicture(index) &&
            !index.data(CatalogTableModel::imageUrlRole).toString().isEmpty() && pictureRect(option.rect).contains(at)) {
            Q_EMIT picturePressed(index);
            // True marks the event as handled, and the base delegate does not see it.
            return true;
        }
        const int further = furtherBarcodes(index);
        if (mouse->button() == Qt::LeftButton && further > 0 &&
            barcodesBadgeRect(option.rect, option.fontMetrics, further).contains(at)) {
            Q_EMIT additionalBarcodesPressed(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

}  // namespace marvo
