/*
 * Lays out a product form: a header with its actions, a column of navigation entries, and sections
 * in one scrolling column. Navigation and sections are tied by index alone, so the sections must
 * come in the order of the entries. A tapped entry goes to scrollToSection(), which moves the
 * scroll bar, and each move of the bar goes to track(), which marks the entry of the section now
 * at the top. A placeholder page, if given, can take the place of the form below the header.
 */
#include "features/product_card/presentation/product_form_frame.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"

namespace marvo::product_card {

namespace {

// Dashes 6 long every 10 on a line 2 high, in the divider colour.
class DashedRule : public QWidget {
public:
    DashedRule() {
        setFixedHeight(2);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(QColor::fromRgba(AppColors::borderGrey), 2));
        // The last dash is cut at the edge: a width of 23 gives 0 to 6, 10 to 16 and 20 to 23.
        for (int x = 0; x < width(); x += 10) p.drawLine(x, 1, std::min(x + 6, width()), 1);
    }
};

constexpr int navWidth = 208;

}  // namespace

ProductSectionHeader::ProductSectionHeader(const QString& title, QWidget* parent) : QWidget(parent) {
    layout::Row{styledText(title, TextStyle::body, Tone::strong), layout::Cell{new DashedRule, 1, Qt::AlignVCenter}}.spacing(Space::m).attachTo(this);
}

// Makes one entry per key, in a fixed order, and reports a tap as the entry's position. The first
// entry starts out marked.
ProductNav::ProductNav(std::function<void(int)> onTap, QWidget* parent) : QWidget(parent), _onTap(std::move(onTap)) {
    setObjectName(QStringLiteral("productNav"));
    setFixedWidth(navWidth);
    QBoxLayout* column = nullptr;
    layout::Column{}.spacing(Space::xs).into(column).attachTo(this);
    int index = 0;
    for (const char* key : {"TAB_MAIN", "TAB_PRICES", "TAB_STOCKS", "TAB_CHARACTERISTICS"}) {
        // The index is captured by value, so each entry keeps its own number while the loop counts
        // on.
        auto* entry = button(l10n(key), ButtonKind::quiet, [this, index] { _onTap(index); }, {.height = 44, .fontSize = 15});
        entry->setObjectName(QStringLiteral("productNav_") + QString::fromLatin1(key));
        column->addWidget(entry);
        _entries.push_back(entry);
        ++index;
    }
    column->addStretch(1);
    setActive(0);
}

// Only recolours the entries and does not call _onTap, so track() can use it without starting a
// scroll.
void ProductNav::setActive(int index) {
    _active = index;
    for (std::size_t i = 0; i < _entries.size(); ++i) {
        auto p = _entries[i]->params();
        const bool on = static_cast<int>(i) == index;
        p.color = QColor::fromRgba(on ? AppColors::primarySoft : AppColors::transparent);
        p.textColor = QColor::fromRgba(on ? AppColors::primary : AppColors::textGrey);
        _entries[i]->setParams(p);
    }
}

// Takes the section bodies, actions and placeholder from the params and places them. A section's
// place in the params is the index that the other methods expect.
ProductFormFrame::ProductFormFrame(Params params, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("productFormFrame"));
    _back = button(QStringLiteral("‹"), ButtonKind::quiet, params.onBack, {.width = 48, .height = 48});
    _back->setObjectName(QStringLiteral("productFormBack"));
    _nav = new ProductNav([this](int i) { scrollToSection(i); });
    auto* content = new QWidget;
    QBoxLayout* column = nullptr;
    layout::Column{}.spacing(Space::xxl).into(column).attachTo(content);
    for (const auto& s : params.sections) {
        auto* header = new ProductSectionHeader(s.title);
        // Header and body share one widget, so hiding a section takes both, and its y() is
        // measured in the scrolled content, like the scroll bar's value.
        auto* wrapped = layout::Column{header, s.body}.spacing(Space::l).widget();
        column->addWidget(wrapped);
        _headers.push_back(header);
        _sections.push_back(wrapped);
    }
    column->addStretch(1);
    _scroller = layout::scroll(content);
    _scroller->setObjectName(QStringLiteral("productFormScroll"));
    connect(_scroller->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { track(); });
    // The range changes when content grows or a section is hidden, which can move another section
    // to the top without any scrolling.
    connect(_scroller->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this] { track(); });

    auto* title = styledText(params.title, TextStyle::sectionTitle, Tone::strong);
    QBoxLayout* headerRow = nullptr;
    auto* header = layout::Row{_back, layout::Cell{title, 1}}.spacing(Space::m).into(headerRow).widget();
    for (QWidget* action : params.actions) headerRow->addWidget(action);
    auto* divider = new DashedRule;
    const Space side = params.pageMode ? Space::xxxl : Space::none;
    _body = layout::stack(
        {{QStringLiteral("form"),
          layout::Row{_nav, layout::Cell{_scroller, 1}}.spacing(Space::xl).margins(side, Space::none, side, Space::none).widget()}});
    if (params.placeholder)
        _body->addPage(QStringLiteral("placeholder"),
                       layout::Row{params.placeholder}.margins(side, Space::none, side, Space::none).widget());
    layout::Column{
        layout::Row{header}.margins(side, Space::none, side, Space::none),
        layout::Row{divider}.margins(side, Space::none, side, Space::none),
        layout::Cell{_body, 1},
    }.spacing(params.pageMode ? Space::l : Space::m).attachTo(this);
}

// Without a placeholder page the call does nothing and the form stays.
void ProductFormFrame::setPlaceholderShown(bool shown) {
    if (!_body->page(QStringLiteral("placeholder"))) return;
    _body->showPage(shown ? QStringLiteral("placeholder") : QStringLiteral("form"));
}

bool ProductFormFrame::placeholderShown() const { return _body->currentName() == QStringLiteral("placeholder"); }

QWidget* ProductFormFrame::section(int index) const {
    return index >= 0 && index < static_cast<int>(_sections.size()) ? _sections[static_cast<std::size_t>(index)] : nullptr;
}

// Hides the navigation and the section titles, while the bodies stay visible.
void ProductFormFrame::setNavigationShown(bool shown) {
    _nav->setVisible(shown);
    for (auto* header : _headers) header->setVisible(shown);
}

void ProductFormFrame::setSectionShown(int index, bool shown) {
    if (QWidget* s = section(index)) s->setVisible(shown);
}

void ProductFormFrame::setErrorSection(std::optional<int> errorSection) {
    // Scrolls only when an error appears where there was none: going from none to 1 scrolls, from
    // 1 to 2 does not, so the form does not jump while errors are being corrected.
    const bool appeared = errorSection && !_errorSection;
    _errorSection = errorSection;
    if (!appeared) return;
    // Once the frame has laid out what the error changed.
    QTimer::singleShot(0, this, [this, target = *errorSection] {
        if (isVisible()) scrollToSection(target);
    });
}

// Marks the entry at once, even for a hidden section, which is then not scrolled to.
void ProductFormFrame::scrollToSection(int index) {
    QWidget* target = section(index);
    if (!target) return;  // an entry past the last section does nothing
    _nav->setActive(index);
    if (!target->isVisible()) return;
    QScrollBar* bar = _scroller->verticalScrollBar();
    // A new tap replaces a scroll still running; two animations would pull the same bar in
    // different directions.
    if (_scrolling) _scrolling->stop();
    delete _scrolling;
    _scrolling = new QPropertyAnimation(bar, "value", this);
    _scrolling->setDuration(scrollMs);
    _scrolling->setEasingCurve(QEasingCurve::OutCubic);
    _scrolling->setStartValue(bar->value());
    // A section near the end may not reach the top: at y 900 with a maximum of 700 the scroll ends
    // at 700.
    _scrolling->setEndValue(std::clamp(target->y(), bar->minimum(), bar->maximum()));
    _scrolling->start();
}

// The last visible section whose top lies no more than activeReach below the view's top wins. With
// tops at 0, 300 and 700, a scroll of 280 and a reach of, say, 40, section 1 is marked, as 300 -
// 280 is 20. With no match it falls back to 0.
void ProductFormFrame::track() {
    const int top = _scroller->verticalScrollBar()->value();
    int active = 0;
    for (std::size_t i = 0; i < _sections.size(); ++i)
        if (_sections[i]->isVisible() && _sections[i]->y() - top <= activeReach) active = static_cast<int>(i);
    // Runs on every move of the bar, so the entries are recoloured only when the section changes.
    if (active != _nav->active()) _nav->setActive(active);
}

}  // namespace marvo::product_card
