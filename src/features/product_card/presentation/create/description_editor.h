#pragma once

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <optional>

#include "features/product_card/domain/description_html.h"

class QTextDocument;
class QTextEdit;

namespace marvo {
class CustomButton;
}

namespace marvo::product_card {

// The document of the editor as description lines, and back. Nothing is loaded from outside: the
// document is built from the lines, never from HTML.
void fillDescriptionDocument(QTextDocument& document, const DescriptionDocument& lines);
[[nodiscard]] DescriptionDocument readDescriptionDocument(const QTextDocument& document);

// One toolbar toggle: a glyph drawn in the accent colour while its format holds at the caret.
class DescriptionToggle : public QAbstractButton {
public:
    enum class Glyph { bold, italic, underline, alignLeft, alignCenter, alignRight, alignJustify, bullets, numbers };
    explicit DescriptionToggle(Glyph glyph, QWidget* parent = nullptr);
    [[nodiscard]] Glyph glyph() const { return _glyph; }
    [[nodiscard]] QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Glyph _glyph;
};

// The card's formatted description: a toolbar (paragraph or heading level, bold, italic,
// underline, four alignments, bulleted and numbered lists) over the text. It opens with stored
// HTML and hands back the HTML of what was written, none for no text.
class DescriptionEditor : public QWidget {
public:
    using Glyph = DescriptionToggle::Glyph;
    explicit DescriptionEditor(QWidget* parent = nullptr);

    void setHtml(const QString& html);
    [[nodiscard]] std::optional<QString> html() const;

    [[nodiscard]] QTextEdit* textEdit() const { return _text; }
    [[nodiscard]] DescriptionToggle* toggle(Glyph glyph) const;
    [[nodiscard]] CustomButton* levelButton() const { return _level; }
    // The label of the level at the caret: "P", "H1", "H2" or "H3".
    [[nodiscard]] QString levelLabel() const;
    // What the level menu does: 0 makes the caret's lines paragraphs, 1 to 3 headings.
    void applyLevel(int level);
    void press(Glyph glyph);

private:
    void refreshToolbar();
    [[nodiscard]] bool active(Glyph glyph) const;

    QTextEdit* _text = nullptr;
    CustomButton* _level = nullptr;
    std::vector<DescriptionToggle*> _toggles;
};

}  // namespace marvo::product_card
