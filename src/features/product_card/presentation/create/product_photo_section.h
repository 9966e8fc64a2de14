#pragma once

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/presentation/task_scope.h"
#include "features/product_card/domain/entities/product_card_entities.h"

class QBoxLayout;
class QLabel;

namespace marvo {
class AppLoadingIndicator;
class CustomButton;
class WidgetButton;
}  // namespace marvo

namespace marvo::product_card {

class ProductPhotoSection;

// One photo of the strip: the picture covering the tile, dimmed with a spinner while it
// uploads, red when the upload failed, a star when it is main; under the pointer (not while
// uploading) make-main, replace and delete. Pressing and moving it drags it along the strip.
class PhotoThumbnail : public QWidget {
public:
    static constexpr int side = 96;
    PhotoThumbnail(ProductPhotoSection& section, ProductPhotoEntity photo, QWidget* parent = nullptr);

    void setPhoto(const ProductPhotoEntity& photo);
    [[nodiscard]] const ProductPhotoEntity& photo() const { return _photo; }
    [[nodiscard]] bool hovered() const { return _hovered; }
    [[nodiscard]] bool pictureShown() const { return !_picture.isNull(); }
    [[nodiscard]] QWidget* spinner() const;
    [[nodiscard]] CustomButton* mainButton() const { return _makeMain; }
    [[nodiscard]] CustomButton* replaceButton() const { return _replace; }
    [[nodiscard]] CustomButton* deleteButton() const { return _delete; }
    [[nodiscard]] QSize sizeHint() const override { return {side, side}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void showControls();
    // The file's thumbnail read on a worker thread (a photo of many megapixels takes a good part of
    // a second), shown if the tile still shows that file.
    QCoro::Task<> readPicture(QString path);

    ProductPhotoSection& _section;
    ProductPhotoEntity _photo;
    QImage _picture;
    QString _pictureOf;
    bool _hovered = false;
    bool _dragging = false;
    QPoint _pressedAt;
    AppLoadingIndicator* _spinner = nullptr;
    CustomButton* _makeMain = nullptr;
    CustomButton* _replace = nullptr;
    CustomButton* _delete = nullptr;
    TaskScope _tasks;  // the reads end with the tile
};

// The card's photos: the first ten in a strip the cashier reorders by dragging, two guide
// notes, and the drop zone that asks for more files. It draws the list it is given and reports
// every action by photo id; the controller changes the list.
class ProductPhotoSection : public QWidget {
public:
    static constexpr int shownPhotos = 10;
    struct Actions {
        std::function<void()> add;
        std::function<void(const QString&)> remove, setMain, replace;
        // `to` counts positions before the photo is taken out.
        std::function<void(int from, int to)> reorder;
    };
    explicit ProductPhotoSection(Actions actions, QWidget* parent = nullptr);

    void present(const std::vector<ProductPhotoEntity>& photos);

    [[nodiscard]] std::vector<PhotoThumbnail*> thumbnails() const { return _tiles; }
    [[nodiscard]] WidgetButton* dropzone() const { return _dropzone; }
    [[nodiscard]] QWidget* guide() const { return _guide; }

private:
    friend class PhotoThumbnail;
    void dropped(const PhotoThumbnail& tile, QPoint globalPos);

    Actions _actions;
    std::vector<PhotoThumbnail*> _tiles;
    QWidget* _strip = nullptr;
    QBoxLayout* _stripRow = nullptr;
    QWidget* _guide = nullptr;
    WidgetButton* _dropzone = nullptr;
};

}  // namespace marvo::product_card
