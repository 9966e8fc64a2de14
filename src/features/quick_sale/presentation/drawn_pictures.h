#pragma once

#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>

class QPainter;

namespace marvo {

// Product pictures as a list's delegate draws them: each address is read once through the image
// cache when first asked for, kept at the size drawn (twice over, for sharp edges), and `arrived`
// runs when one comes in so that the view can paint again. An address that cannot be read is not
// asked again.
class DrawnPictures : public QObject {
public:
    DrawnPictures(QSize drawn, std::function<void()> arrived, QObject* parent);

    // The picture of `address` as it is drawn; none until it was read (the first ask reads it).
    [[nodiscard]] std::optional<QImage> picture(const QString& address) const;
    // Draws the picture of `address` into `box` with rounded corners, covering the box without
    // stretching; false (nothing drawn) while it is not there.
    bool draw(QPainter* painter, const QRect& box, const QString& address, qreal radius) const;

private:
    void read(const QString& address, std::optional<QImage> image);
    QSize _drawn;
    std::function<void()> _arrived;
    // A null image for one that could not be read.
    mutable std::map<QString, QImage> _pictures;
    mutable std::set<QString> _reading;
};

}  // namespace marvo
