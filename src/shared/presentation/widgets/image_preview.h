#pragma once

#include <QStringList>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QBoxLayout;
class QLabel;

namespace marvo {

class CustomCachedNetworkImage;

// Product pictures looked at over the whole window: the picture at 360 x 360 between back and
// next, a pager ("2 of 3") above and a thumbnail of each picture below (the current one wider).
// A tap on the dimmed backdrop, or Escape, closes it. Pictures are web addresses read through the
// image cache; a text that is no web address shows the placeholder and opens no file.
class ImagePreviewOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kImageSide = 360;
    static constexpr int kThumbCurrent = 48;
    static constexpr int kThumbOther = 24;
    static constexpr int kMinSide = 120;

    ImagePreviewOverlay(QWidget* window, QStringList images);

    [[nodiscard]] int current() const { return _current; }
    [[nodiscard]] int count() const { return static_cast<int>(_images.size()); }
    [[nodiscard]] QString pagerText() const;
    [[nodiscard]] CustomCachedNetworkImage* image() const { return _image; }
    [[nodiscard]] int side() const { return _side; }
    [[nodiscard]] QList<QWidget*> thumbnails() const { return _thumbs; }
    [[nodiscard]] QWidget* backButton() const { return _back; }
    [[nodiscard]] QWidget* nextButton() const { return _next; }
    // The picture at `index`; an index outside the list changes nothing.
    void showImage(int index);
    void back() { showImage(_current - 1); }
    void next() { showImage(_current + 1); }
    void dismiss();

Q_SIGNALS:
    void finished();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildThumbnails();
    void fit();
    QStringList _images;
    int _current = 0;
    QLabel* _pager = nullptr;
    QWidget* _back = nullptr;
    QWidget* _next = nullptr;
    QWidget* _content = nullptr;
    QWidget* _slot = nullptr;
    int _side = kImageSide;
    QBoxLayout* _imageSlot = nullptr;
    QBoxLayout* _thumbRow = nullptr;
    CustomCachedNetworkImage* _image = nullptr;
    QList<QWidget*> _thumbs;
    bool _closing = false;
};

// Opens the preview of `images` over the window of `context`; done when it closes (or its window
// goes).
QCoro::Task<> showProductImagePreview(QWidget* context, QStringList images);

}  // namespace marvo
