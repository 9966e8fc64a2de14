#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QPropertyAnimation;
class QScrollArea;

namespace marvo {
class CustomButton;
namespace layout {
class NamedStack;
}
}  // namespace marvo

namespace marvo::product_card {

// A section title over a dashed rule across the rest of the width.
class ProductSectionHeader : public QWidget {
public:
    explicit ProductSectionHeader(const QString& title, QWidget* parent = nullptr);
};

// The four places of a card's form, always the same four; the one on screen stands out.
class ProductNav : public QWidget {
public:
    explicit ProductNav(std::function<void(int)> onTap, QWidget* parent = nullptr);
    void setActive(int index);
    [[nodiscard]] int active() const { return _active; }
    [[nodiscard]] const std::vector<CustomButton*>& entries() const { return _entries; }

private:
    std::function<void(int)> _onTap;
    std::vector<CustomButton*> _entries;
    int _active = 0;
};

// The frame both the create sheet and the edit page draw a card's form in: a header (back, title,
// actions), and below it the form cut into titled sections beside the navigation, which marks
// the section on screen and brings a section up when tapped. A section counts as on screen once
// its top has come within 24 px of the top of the form.
class ProductFormFrame : public QWidget {
public:
    static constexpr int activeReach = 24;
    static constexpr int scrollMs = 300;
    struct Section {
        QString title;
        QWidget* body = nullptr;
    };
    struct Params {
        QString title;
        std::function<void()> onBack;
        std::vector<QWidget*> actions;
        std::vector<Section> sections;
        bool pageMode = false;  // the edit page: wider margins
        // Shown in place of the navigation and the form while there is no form to show yet
        // (the edit page while the card loads, or when it cannot be loaded); none: always the form.
        QWidget* placeholder = nullptr;
    };
    explicit ProductFormFrame(Params params, QWidget* parent = nullptr);

    // The compact create sheet shows neither the navigation nor the section titles.
    void setNavigationShown(bool shown);
    void setSectionShown(int index, bool shown);
    // The first section with an input in error; the form scrolls to it when one appears where
    // there was none (not again while one stays).
    void setErrorSection(std::optional<int> section);
    void scrollToSection(int index);
    // The placeholder instead of the form (the header stays); without a placeholder, nothing.
    void setPlaceholderShown(bool shown);
    [[nodiscard]] bool placeholderShown() const;

    [[nodiscard]] int activeSection() const { return _nav->active(); }
    [[nodiscard]] ProductNav* navigation() const { return _nav; }
    [[nodiscard]] QScrollArea* scroller() const { return _scroller; }
    [[nodiscard]] QWidget* section(int index) const;
    [[nodiscard]] CustomButton* backButton() const { return _back; }

private:
    void track();

    std::vector<QWidget*> _sections;  // each section's title and body
    std::vector<ProductSectionHeader*> _headers;
    ProductNav* _nav = nullptr;
    QScrollArea* _scroller = nullptr;
    CustomButton* _back = nullptr;
    QPropertyAnimation* _scrolling = nullptr;
    layout::NamedStack* _body = nullptr;  // the form, and the placeholder when there is one
    std::optional<int> _errorSection;
};

}  // namespace marvo::product_card
