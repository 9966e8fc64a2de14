/*
 * Builds the tappable cards for a customer, a cheque discount and a note. Each builder makes its
 * own content and hands it with the callbacks to summaryCard, which gives the cards one height and
 * frame and adds the remove button. The object names set on the way are fixed strings by which a
 * card and its parts can be found.
 */
#include "features/quick_sale/presentation/grocery_cards.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "features/quick_sale/presentation/grocery_helpers.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"

namespace marvo {

namespace {

constexpr int kCardHeight = 74;

// The tappable card with its content and, when asked for, a red cross at its right edge.
QWidget* summaryCard(QWidget* content, const char* name, std::function<void()> tap, std::function<void()> remove) {
    WidgetButton::Params p;
    p.onTap = std::move(tap);
    p.color = AppColors::color(AppColors::white);
    p.borderColor = AppColors::color(AppColors::divider);
    // The right margin shrinks from 16 to 8 when the remove button stands there. This has to be
    // read before the callback is moved into that button, since a moved-from std::function can no
    // longer be tested reliably.
    p.padding = QMargins(16, 8, remove ? 8 : 16, 8);
    p.height = kCardHeight;
    layout::Row row{layout::Cell{content, 1}};
    if (remove) {
        auto* drop = button(QStringLiteral("✕"), ButtonKind::quiet, std::move(remove), {.width = 48, .height = 48});
        // The button is made first and recoloured after: its parameters are copied, the text
        // colour is changed and the whole set is put back, so the other settings stay.
        auto dp = drop->params();
        dp.textColor = AppColors::color(AppColors::error);
        drop->setParams(dp);
        drop->setObjectName(QStringLiteral("grocery_card_remove"));
        row = layout::Row{layout::Cell{content, 1}, drop};
    }
    auto* card = new WidgetButton(row.spacing(Space::s).margins(Space::none).widget(), p);
    card->setObjectName(QString::fromLatin1(name));
    return card;
}

// A caption over its value, aligned to one side.
QWidget* captioned(const QString& caption, QLabel* value, const char* valueName, Qt::Alignment side) {
    auto* label = styledText(caption, TextStyle::caption, Tone::hint);
    label->setAlignment(side);
    value->setAlignment(side);
    value->setObjectName(QString::fromLatin1(valueName));
    return layout::Column{label, value}.spacing(Space::xxs).margins(Space::none).widget();
}

}  // namespace

QString highlightedMarkup(const QString& text, const QString& query, QColor accent) {
    QString html;
    // The text is split first and escaped piece by piece. Escaped beforehand, "A&B" would become
    // "A&amp;B", and a search for "amp" would hit letters the customer's name does not have.
    for (const auto& run : grocery_helpers::highlightSearchText(text, query)) {
        const QString piece = run.text.toHtmlEscaped();
        // Both values go into one arg call, which fills them in a single pass. With two chained
        // calls a "%1" or "%2" inside the name could be taken for a placeholder.
        html += run.highlighted ? QStringLiteral("<span style=\"color:%1\">%2</span>").arg(accent.name(), piece) : piece;
    }
    return html;
}

QWidget* customerCard(const CustomerEntity& customer, const QString& query, const QString& currency, std::function<void()> tap,
                      std::function<void()> remove) {
    // Joining leaves a stray space when one name is missing, as in " Karimova", and trimming takes
    // it off. With neither name the label is empty.
    const QString name =
        QStringList{customer.firstName.value_or(QString()), customer.lastName.value_or(QString())}.join(u' ').trimmed();
    const QString phone = customer.phoneNumbers && !customer.phoneNumbers->empty() ? customer.phoneNumbers->front() : QString();
    const QColor accent = AppColors::color(AppColors::primary);
    // The labels are rich text because they carry markup, so a name or phone may reach them only
    // through highlightedMarkup, which escapes it.
    auto* nameLabel = styledRichText(highlightedMarkup(name, query, accent), TextStyle::body, Tone::strong);
    nameLabel->setObjectName(QStringLiteral("grocery_customer_name"));
    auto* phoneLabel = styledRichText(highlightedMarkup(phone, query, accent), TextStyle::caption, Tone::normal);
    auto* who = layout::Column{nameLabel, phoneLabel}.spacing(Space::xxs).margins(Space::none).widget();
    // The balance is shown with its own sign and gets the same tone whether it is above or below
    // zero.
    auto* balance = styledText(FormatNumber::formatNumber(valueOf(customer.balance)) + u' ' + currency, TextStyle::bodySmall, Tone::strong);
    auto* content = layout::Row{layout::Cell{who, 1},
                                captioned(l10n("GROCERY_CUSTOMER_BALANCE"), balance, "grocery_customer_balance", Qt::AlignRight)}
                        .spacing(Space::m)
                        .margins(Space::none)
                        .widget();
    return summaryCard(content, "grocery_customer_card", std::move(tap), std::move(remove));
}

// Both texts arrive formatted; the card does no arithmetic and so cannot check that share and
// amount agree.
QWidget* chequeDiscountCard(const QString& share, const QString& amount, std::function<void()> tap, std::function<void()> remove) {
    auto* content =
        layout::Row{captioned(l10n("RECEIPT_DISCOUNT"), styledText(share, TextStyle::bodySmall, Tone::danger), "grocery_discount_share", Qt::AlignLeft),
                    layout::stretch,
                    captioned(l10n("GROCERY_DISCOUNT_AMOUNT_LABEL"), styledText(amount, TextStyle::bodySmall, Tone::strong),
                              "grocery_discount_amount", Qt::AlignRight)}
            .spacing(Space::m)
            .margins(Space::none)
            .widget();
    return summaryCard(content, "grocery_discount_card", std::move(tap), std::move(remove));
}

QWidget* noteCard(const QString& note, std::function<void()> tap, std::function<void()> remove) {
    auto* text = styledText(note, TextStyle::caption, Tone::normal);
    text->setWordWrap(true);
    // The limit follows the label's own font, so it has to be taken after the text style is set.
    // With a line spacing of 16 it is 48 pixels, and a longer note is cut off below that.
    text->setMaximumHeight(3 * text->fontMetrics().lineSpacing());
    text->setObjectName(QStringLiteral("grocery_note_text"));
    auto* content = layout::Column{styledText(l10n("GROCERY_NOTE_TITLE"), TextStyle::caption, Tone::hint), text}
                        .spacing(Space::xxs)
                        .margins(Space::none)
                        .widget();
    return summaryCard(content, "grocery_note_card", std::move(tap), std::move(remove));
}

}  // namespace marvo
