#include "features/price_tags/presentation/widgets/price_tag_widgets.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_style.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "features/price_tags/documents/price_tag_pdf_builder.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/text_fields/search_option.h"
#include "shared/presentation/widgets/state_views.h"

namespace marvo {
namespace {

QLabel* heading(const char* key) {
    auto* label = new PlainLabel(l10n(key));
    label->setFont(AppStyle::baseFont(16, QFont::Bold));
    return label;
}

// A chevron of the pager: blue and tappable when enabled, grey and inert otherwise.
class PagerArrow : public QWidget {
public:
    PagerArrow(bool pointsLeft, QString name) : _left(pointsLeft) {
        setObjectName(std::move(name));
        setFixedSize(40, 40);
        setCursor(Qt::PointingHandCursor);
    }
    void set(bool enabled, std::function<void()> onTap) {
        _enabled = enabled;
        _onTap = std::move(onTap);
        setEnabled(enabled);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPen pen(AppColors::color(_enabled ? AppColors::primary : AppColors::disabledGrey), 2.5);
        pen.setCapStyle(Qt::RoundCap);
        pen.setJoinStyle(Qt::RoundJoin);
        p.setPen(pen);
        const double cx = width() / 2.0;
        const double cy = height() / 2.0;
        const double d = _left ? 4 : -4;
        QPainterPath chevron;
        chevron.moveTo(cx + d, cy - 8);
        chevron.lineTo(cx - d, cy);
        chevron.lineTo(cx + d, cy + 8);
        p.drawPath(chevron);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (_enabled && _onTap && rect().contains(event->position().toPoint())) _onTap();
    }

private:
    bool _left;
    bool _enabled = false;
    std::function<void()> _onTap;
};

}  // namespace

PriceTagCanvas::PriceTagCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PriceTagCanvas"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void PriceTagCanvas::setLabel(PriceTagTemplateEntity tag, PriceTagProductEntity product, QString shopId,
                              QString currency, QHash<QString, QImage> images) {
    _tag = std::move(tag);
    _product = std::move(product);
    _shopId = std::move(shopId);
    _currency = std::move(currency);
    _images = std::move(images);
    update();
}

double PriceTagCanvas::zoomFor(std::optional<double> widthMm, std::optional<double> heightMm, QSizeF available) {
    if (!widthMm || !heightMm || *widthMm <= 0 || *heightMm <= 0) return 0;
    const double w = *widthMm * pixelsPerMm;
    const double h = *heightMm * pixelsPerMm;
    const double limit = h > 300 ? 1.0 : h > 150 ? 1.25 : 1.55;
    return std::max(0.0, std::min({limit, available.width() / w, available.height() / (h + 2)}));
}

QRectF PriceTagCanvas::labelRect() const {
    if (!_tag) return {};
    const double zoom = zoomFor(_tag->widthMm, _tag->heightMm, QSizeF(size()));
    if (zoom <= 0) return {};
    const QSizeF drawn(*_tag->widthMm * pixelsPerMm * zoom, (*_tag->heightMm * pixelsPerMm + 2) * zoom);
    return {QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn};
}

void PriceTagCanvas::paintEvent(QPaintEvent*) {
    const QRectF at = labelRect();
    if (at.isEmpty() || !_product) return;
    const double zoom = zoomFor(_tag->widthMm, _tag->heightMm, QSizeF(size()));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.translate(at.topLeft());
    painter.scale(zoom, zoom);
    const QRectF label(0, 0, *_tag->widthMm * pixelsPerMm, *_tag->heightMm * pixelsPerMm + 2);
    QPainterPath shape;
    shape.addRoundedRect(label, 10, 10);
    painter.fillPath(shape, Qt::white);
    painter.save();
    painter.setClipPath(shape);
    paintPriceTagLabel(painter, *_tag, *_product, _shopId, _currency, _images, pixelsPerMm);
    painter.restore();
    // The outline goes over the content.
    painter.setPen(QPen(AppColors::color(AppColors::borderGrey), 1 / zoom));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

PriceTagPreview::PriceTagPreview(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("PriceTagPreview"));
    setFixedHeight(286);
    setSurface(this, Surface::subtle);
    _spinner = new AppLoadingIndicator(32, AppColors::color(AppColors::primary));
    _message = new PlainLabel;
    _message->setObjectName(QStringLiteral("PriceTagPreviewMessage"));
    _message->setAlignment(Qt::AlignCenter);
    _message->setWordWrap(true);
    _message->setFont(AppStyle::baseFont(14));
    setTone(_message, Tone::hint);
    _canvas = new PriceTagCanvas;
    _content = layout::stack({{QStringLiteral("loading"),
                               layout::Row{layout::Cell{_spinner, 0, Qt::AlignCenter}}.styleMargins().widget()},
                              {QStringLiteral("message"), _message},
                              {QStringLiteral("label"), _canvas}});
    auto* previous = new PagerArrow(true, QStringLiteral("PriceTagPagerPrevious"));
    auto* next = new PagerArrow(false, QStringLiteral("PriceTagPagerNext"));
    _previous = previous;
    _next = next;
    _pager = new PlainLabel;
    _pager->setObjectName(QStringLiteral("PriceTagPager"));
    _pager->setAlignment(Qt::AlignCenter);
    _pager->setFont(AppStyle::baseFont(14));
    layout::Column{
        layout::Cell{_content, 1},
        layout::Row{previous, layout::Cell{_pager, 1}, next}.spacing(Space::l),
    }
        .margins(Space::l)
        .spacing(Space::l)
        .attachTo(this);
}

bool PriceTagPreview::isShowingSpinner() const { return _content->currentName() == QLatin1String("loading"); }

void PriceTagPreview::setParams(Params params) {
    _p = std::move(params);
    if (_p.isLoading) {
        _content->showPage(QStringLiteral("loading"));
    } else if (!_p.tag) {
        _message->setText(l10n("PRICE_TAG_TEMPLATE_HINT"));
        _content->showPage(QStringLiteral("message"));
    } else if (_p.tag->isUsable() && _p.product) {
        _canvas->setLabel(*_p.tag, *_p.product, _p.shopId, _p.currency, _p.images);
        _content->showPage(QStringLiteral("label"));
    } else {
        _message->setText(l10n("PRICE_TAG_PREVIEW_EMPTY"));
        _content->showPage(QStringLiteral("message"));
    }
    _pager->setText(Localization::text(QStringLiteral("PRICE_TAG_PAGER"),
                                       {{QStringLiteral("current"), QString::number(_p.previewIndex + 1)},
                                        {QStringLiteral("total"), QString::number(_p.productCount)}}));
    const int index = _p.previewIndex;
    const auto changed = _p.onIndexChanged;
    static_cast<PagerArrow*>(_previous)->set(index >= 1, [changed, index] {
        if (changed) changed(index - 1);
    });
    static_cast<PagerArrow*>(_next)->set(index < _p.productCount - 1, [changed, index] {
        if (changed) changed(index + 1);
    });
}

PriceTagQuantitySwitch::PriceTagQuantitySwitch(std::function<void(PriceTagQuantityMode)> onModeChanged,
                                               std::function<void(const QString&)> onCountChanged, QWidget* parent)
    : QWidget(parent), _onModeChanged(std::move(onModeChanged)) {
    _switch = new MultiOptionSwitch({.labels = {l10n("PRICE_TAG_MANUAL_INPUT"), l10n("PRICE_TAG_BY_LEFTOVERS")},
                                     .onChanged =
                                         [this](int index) {
                                             if (_onModeChanged)
                                                 _onModeChanged(index == 1 ? PriceTagQuantityMode::leftover
                                                                           : PriceTagQuantityMode::manual);
                                         },
                                     .selectedIndex = 1});
    _switch->setObjectName(QStringLiteral("PriceTagQuantityMode"));
    _count = new CustomTextField({.onChanged = std::move(onCountChanged),
                                  .hintText = l10n("PRICE_TAG_QUANTITY_HINT"),
                                  .inputFormatters = {FilteringTextInputFormatter::digitsOnly()}});
    _count->setObjectName(QStringLiteral("PriceTagCount"));
    _count->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    _count->setVisible(false);
    layout::Column{heading("PRICE_TAG_QUANTITY"), _switch, _count}.spacing(Space::m).attachTo(this);
}

void PriceTagQuantitySwitch::setMode(PriceTagQuantityMode mode) {
    MultiOptionSwitch::Params p{.labels = {l10n("PRICE_TAG_MANUAL_INPUT"), l10n("PRICE_TAG_BY_LEFTOVERS")},
                                .onChanged =
                                    [this](int index) {
                                        if (_onModeChanged)
                                            _onModeChanged(index == 1 ? PriceTagQuantityMode::leftover
                                                                      : PriceTagQuantityMode::manual);
                                    },
                                .selectedIndex = mode == PriceTagQuantityMode::leftover ? 1 : 0};
    _switch->setParams(std::move(p));
    _count->setVisible(mode == PriceTagQuantityMode::manual);
}

PriceTagTemplateDropdown::PriceTagTemplateDropdown(std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent), _onSelected(std::move(onSelected)) {
    _placeholder = new PlainLabel;
    _placeholder->setObjectName(QStringLiteral("PriceTagNoTemplates"));
    _placeholder->setFixedHeight(56);
    _placeholder->setWordWrap(true);
    _placeholder->setContentsMargins(px(Space::l), 0, px(Space::l), 0);
    _placeholder->setFont(AppStyle::baseFont(14));
    setSurface(_placeholder, Surface::subtle);
    setTone(_placeholder, Tone::normal);
    _picker = new SearchOption({.hint = l10n("PRICE_TAG_TEMPLATE_HINT"),
                                .onSelect = [this](const Option& o) {
                                    if (_onSelected) _onSelected(o.key);
                                }});
    _picker->setObjectName(QStringLiteral("PriceTagTemplatePicker"));
    layout::Column{heading("PRICE_TAG_TEMPLATE"), _placeholder, _picker}.spacing(Space::m).attachTo(this);
    setTemplates({}, std::nullopt, false);
}

void PriceTagTemplateDropdown::setTemplates(const std::vector<PriceTagTemplateEntity>& templates,
                                            const std::optional<QString>& selectedId, bool loadFailed) {
    _placeholder->setText(l10n(loadFailed ? "PRICE_TAG_TEMPLATE_LOAD_FAILED" : "PRICE_TAG_NO_TEMPLATES"));
    _placeholder->setVisible(templates.empty());
    _picker->setVisible(!templates.empty());
    std::vector<Option> options;
    std::optional<Option> chosen;
    for (const PriceTagTemplateEntity& tag : templates) {
        options.push_back({tag.id, tag.name, std::nullopt});
        if (selectedId && tag.id == *selectedId) chosen = options.back();
    }
    _picker->update({.hint = l10n("PRICE_TAG_TEMPLATE_HINT"),
                     .initial = chosen,
                     .options = std::move(options),
                     .onSelect = [this](const Option& o) {
                         if (_onSelected) _onSelected(o.key);
                     }});
}

}  // namespace marvo
