#pragma once

#include <QStyledItemDelegate>

namespace marvo {

// Draws the catalogue grid's picture cells (the product's picture in a framed 48 x 48 box, a
// placeholder without one) and, beside a barcode, the "+N" of the product's further barcodes; a
// press on either is reported. Every other cell is drawn as the model gives it.
class CatalogCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int pictureSide = 48;

    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the picture and the "+N" are drawn in a cell of `cell`.
    [[nodiscard]] static QRect pictureRect(const QRect& cell);
    [[nodiscard]] static QRect barcodesBadgeRect(const QRect& cell, const QFontMetrics& metrics, int count);

Q_SIGNALS:
    void picturePressed(const QModelIndex& index);
    void additionalBarcodesPressed(const QModelIndex& index);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

}  // namespace marvo
