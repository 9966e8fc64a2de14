#pragma once

#include <QFrame>
#include <QHash>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/price_tags/public/price_tag_entities.h"

class QLabel;

namespace marvo {

namespace layout {
class NamedStack;
}
class CustomTextField;
class MultiOptionSwitch;
class SearchOption;
class AppLoadingIndicator;

// One label drawn on screen as it will be printed: the same elements at the same places, in
// logical pixels of 96 per inch, enlarged for small labels and shrunk to the space it is given.
class PriceTagCanvas : public QWidget {
public:
    static constexpr double pixelsPerMm = 96 / 25.4;

    explicit PriceTagCanvas(QWidget* parent = nullptr);
    void setLabel(PriceTagTemplateEntity tag, PriceTagProductEntity product, QString shopId, QString currency,
                  QHash<QString, QImage> images);

    // The scale of a label of the given size in `available` pixels: small labels are enlarged
    // (up to 1.55 times, 1.25 above 150 pixels of height, not at all above 300), every label
    // fits the space. 0 for a label without a usable size.
    [[nodiscard]] static double zoomFor(std::optional<double> widthMm, std::optional<double> heightMm,
                                        QSizeF available);
    // Where the label is drawn inside the widget.
    [[nodiscard]] QRectF labelRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<PriceTagTemplateEntity> _tag;
    std::optional<PriceTagProductEntity> _product;
    QString _shopId;
    QString _currency;
    QHash<QString, QImage> _images;
};

// The preview panel: the label of the product at the preview index, or what stands in its place
// (loading, no template, nothing to show), and the pager between the products.
class PriceTagPreview : public QFrame {
public:
    struct Params {
        std::optional<PriceTagTemplateEntity> tag;
        std::optional<PriceTagProductEntity> product;
        QString shopId;
        QString currency;
        QHash<QString, QImage> images;
        bool isLoading = false;
        int previewIndex = 0;
        int productCount = 0;
        std::function<void(int)> onIndexChanged;
    };
    explicit PriceTagPreview(QWidget* parent = nullptr);
    void setParams(Params params);

    [[nodiscard]] PriceTagCanvas* canvas() const { return _canvas; }
    [[nodiscard]] QLabel* message() const { return _message; }
    [[nodiscard]] QLabel* pager() const { return _pager; }
    [[nodiscard]] QWidget* previousArrow() const { return _previous; }
    [[nodiscard]] QWidget* nextArrow() const { return _next; }
    [[nodiscard]] bool isShowingSpinner() const;

private:
    Params _p;
    layout::NamedStack* _content;
    AppLoadingIndicator* _spinner;
    QLabel* _message;
    PriceTagCanvas* _canvas;
    QLabel* _pager;
    QWidget* _previous;
    QWidget* _next;
};

// How many labels: a typed count for every product, or one per unit of stock. The count field
// belongs to the dialog so that its text survives switching modes.
class PriceTagQuantitySwitch : public QWidget {
public:
    PriceTagQuantitySwitch(std::function<void(PriceTagQuantityMode)> onModeChanged,
                           std::function<void(const QString&)> onCountChanged, QWidget* parent = nullptr);
    void setMode(PriceTagQuantityMode mode);

    [[nodiscard]] MultiOptionSwitch* modeSwitch() const { return _switch; }
    [[nodiscard]] CustomTextField* countField() const { return _count; }

private:
    std::function<void(PriceTagQuantityMode)> _onModeChanged;
    MultiOptionSwitch* _switch;
    CustomTextField* _count;
};

// The template picker: the templates in list order, or a grey field saying why there are none.
class PriceTagTemplateDropdown : public QWidget {
public:
    explicit PriceTagTemplateDropdown(std::function<void(const QString&)> onSelected, QWidget* parent = nullptr);
    void setTemplates(const std::vector<PriceTagTemplateEntity>& templates, const std::optional<QString>& selectedId,
                      bool loadFailed);

    [[nodiscard]] SearchOption* picker() const { return _picker; }
    [[nodiscard]] QLabel* placeholder() const { return _placeholder; }

private:
    std::function<void(const QString&)> _onSelected;
    SearchOption* _picker;
    QLabel* _placeholder;
};

}  // namespace marvo
