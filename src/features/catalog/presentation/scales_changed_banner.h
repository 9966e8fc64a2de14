#pragma once

#include <QWidget>

#include <functional>

class QLabel;

namespace marvo {

// The banner's two-line title: the title text split at its "{em}" marker, the head's last word
// moved to the second line before the highlighted words, the rest of the title after them.
struct ScalesBannerTitle {
    QString firstLine;
    QString lastWord;  // empty: the second line starts with the highlighted words
    QString emphasis;
    QString tail;
    bool operator==(const ScalesBannerTitle&) const = default;
};
[[nodiscard]] ScalesBannerTitle scalesBannerTitle(const QString& title, const QString& emphasis);

// The label-scales upload in the page's title bar: the scales pictogram and "upload to scales".
[[nodiscard]] QWidget* scalesUploadButton(std::function<void()> onTap);

// Says that the weighed goods changed since the label scales were last given them. The whole card
// opens the upload; its round button closes the banner.
class ScalesChangedBanner final : public QWidget {
    Q_OBJECT
public:
    ScalesChangedBanner(std::function<void()> onTap, std::function<void()> onClose, QWidget* parent = nullptr);

private:
    void highlight(bool on);
    QList<QLabel*> _texts;
    QLabel* _emphasis = nullptr;
};

}  // namespace marvo
