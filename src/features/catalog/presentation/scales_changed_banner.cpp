/*
 * Builds the two catalogue controls that lead to the label-scales upload: a title-bar button and a
 * hoverable card with a close button. The card's localised title is first cut into parts so that
 * one phrase can have its own colour, and each part becomes a label of its own. The card's hover
 * callback recolours the labels gathered during construction, so their order matters. What a press
 * does is left to the callbacks the caller hands in.
 */
#include "features/catalog/presentation/scales_changed_banner.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

namespace {

QLabel* pictogram(int size) {
    auto* label = new PlainLabel;
    label->setPixmap(AppIcons::get(QStringLiteral("scales"), AppColors::color(AppColors::primary), size));
    return label;
}

}  // namespace

// Cuts the title into the parts of its two lines. "Weights on the scales {em} today" gives
// firstLine "Weights on the", lastWord "scales" and tail " today", whose leading space is kept.
// Without a marker the whole title is the head and the tail is empty, while the emphasis is still
// passed through.
ScalesBannerTitle scalesBannerTitle(const QString& title, const QString& emphasis) {
    const QString marker = QStringLiteral("{em}");
    QStringList parts = title.split(marker);
    QString head = parts.isEmpty() ? QString() : parts.takeFirst();
    while (!head.isEmpty() && head.back().isSpace()) head.chop(1);
    ScalesBannerTitle out;
    out.emphasis = emphasis;
    // Only the first marker splits the title; a later one is put back by the join and stays in the
    // tail as plain text.
    out.tail = parts.join(marker);
    // The head's trailing spaces have to be gone by now, or the space found here would be the one
    // before the marker and the last word would come out empty. A one-word head has no space at
    // all, so it stays whole on the first line and lastWord is left empty.
    const qsizetype space = head.lastIndexOf(QLatin1Char(' '));
    out.firstLine = space < 0 ? head : head.left(space);
    if (space >= 0) out.lastWord = head.mid(space + 1);
    return out;
}

QWidget* scalesUploadButton(std::function<void()> onTap) {
    auto* text = styledText(l10n("SCALES_LOAD_BUTTON"), TextStyle::body, Tone::primary);
    QWidget* content = layout::Row{pictogram(24), text}.spacing(Space::s).widget();
    WidgetButton::Params p;
    p.onTap = std::move(onTap);
    p.color = AppColors::color(AppColors::panelLightGrey);
    p.padding = QMargins(px(Space::l), px(Space::s), px(Space::l), px(Space::s));
    auto* button = new WidgetButton(content, p);
    button->setObjectName(QStringLiteral("catalogScalesUpload"));
    setPlainToolTip(button, l10n("SCALES_LOAD_BUTTON_TOOLTIP"));
    return button;
}

ScalesChangedBanner::ScalesChangedBanner(std::function<void()> onTap, std::function<void()> onClose, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("catalogScalesBanner"));
    const ScalesBannerTitle title = scalesBannerTitle(l10n("SCALES_CHANGED_BANNER_TITLE"), l10n("SCALES_CHANGED_BANNER_TITLE_EM"));
    auto* first = styledText(title.firstLine, TextStyle::sectionTitle, Tone::strong);
    auto* word = styledText(title.lastWord, TextStyle::sectionTitle, Tone::strong);
    // The parts are hidden, never shown, before they are in their row: shown without a parent, a
    // label would be a window of its own for a moment and take the activation from the window.
    if (title.lastWord.isEmpty()) word->hide();
    _emphasis = styledText(title.emphasis, TextStyle::sectionTitle, Tone::primary);
    _emphasis->setObjectName(QStringLiteral("catalogScalesBannerEmphasis"));
    auto* tail = styledText(title.tail, TextStyle::sectionTitle, Tone::strong);
    if (title.tail.isEmpty()) tail->hide();
    auto* description = styledText(l10n("SCALES_CHANGED_BANNER_DESC"), TextStyle::bodySmall, Tone::hint);
    description->setObjectName(QStringLiteral("catalogScalesBannerDescription"));
    // highlight() treats the last entry as the description, so that label must stay last. The
    // emphasised label is left out because it has the primary tone whether or not the pointer is
    // over the card.
    _texts = {first, word, tail, description};
    CircularButton::Params close;
    close.icon = AppIcons::close(AppColors::color(AppColors::textGrey), 16);
    close.padding = 12;
    close.width = 40;
    close.height = 40;
    close.onTap = std::move(onClose);
    auto* closeButton = new CircularButton(close);
    closeButton->setObjectName(QStringLiteral("catalogScalesBannerClose"));
    QWidget* texts = layout::Column{
        first,
        layout::Row{word, _emphasis, tail, layout::stretch}.spacing(Space::xs),
        description,
    }
        .spacing(Space::xxs)
        .widget();
    QWidget* content = layout::Row{pictogram(40), layout::Cell{texts, 1}, layout::Cell{closeButton, 0, Qt::AlignTop}}
                           .spacing(Space::l)
                           .widget();
    WidgetButton::Params card;
    card.onTap = std::move(onTap);
    card.onHover = [this](bool on) { highlight(on); };
    card.color = AppColors::color(AppColors::white);
    card.borderColor = AppColors::color(AppColors::panelGrey);
    card.padding = QMargins(px(Space::l), px(Space::l), px(Space::l), px(Space::l));
    auto* button = new WidgetButton(content, card);
    button->setObjectName(QStringLiteral("catalogScalesBannerCard"));
    layout::Column{button}.margins(Space::none).spacing(Space::none).attachTo(this);
}

// While the pointer is over the card its words take the highlight colour.
void ScalesChangedBanner::highlight(bool on) {
    for (std::size_t i = 0; i < std::size_t(_texts.size()); ++i) {
        // With the four labels of the constructor this is index 3. When the pointer leaves, that
        // one goes back to the hint tone and the others to the strong one.
        const bool description = i + 1 == std::size_t(_texts.size());
        setTone(_texts[qsizetype(i)], on ? Tone::primary : description ? Tone::hint : Tone::strong);
    }
}

}  // namespace marvo
