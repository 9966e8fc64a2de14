#include "shared/presentation/text_fields/search_field_with_overlay.h"

#include <algorithm>

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/app_colors.h"

namespace marvo {

SearchFieldOverlayBase::SearchFieldOverlayBase(QWidget* input, FormattedLineEdit* edit, bool hideOnUnfocus,
                                               int maxHeight, QWidget* parent)
    : QWidget(parent), _edit(edit), _hideOnUnfocus(hideOnUnfocus), _maxHeight(maxHeight), _debounce(new QTimer(this)) {
    layout::Column{input}.spacing(Space::xs).attachTo(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(debounceMs);
    connect(_debounce, &QTimer::timeout, this, &SearchFieldOverlayBase::refresh);
    connect(_edit, &FormattedLineEdit::valueEdited, this, [this] {
        open();
        _debounce->start();
    });
    _edit->installEventFilter(this);
    _focusWatch = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (!_hideOnUnfocus || !isOpen()) return;
        for (QWidget* w = now; w; w = w->parentWidget())
            if (w == this || w == _box) return;
        close();
    });
}

SearchFieldOverlayBase::~SearchFieldOverlayBase() {
    // A field that held the focus gives it up while it is torn down; the list, a child of the
    // window, goes with the field.
    disconnect(_focusWatch);
    delete _box.data();
}

bool SearchFieldOverlayBase::isOpen() const { return _box && _box->isVisible(); }

void SearchFieldOverlayBase::ensureBox() {
    if (_box) return;
    QWidget* top = window();
    auto* box = new QWidget(top);
    box->setObjectName(QStringLiteral("SuggestionsBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    setSurface(box, Surface::card);
    auto* shadow = new QGraphicsDropShadowEffect(box);
    shadow->setColor(AppColors::color(AppColors::popupShadow));
    shadow->setOffset(0, 3);
    shadow->setBlurRadius(16);
    box->setGraphicsEffect(shadow);
    _scroll = new QScrollArea(box);
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    _scroll->setFocusPolicy(Qt::NoFocus);  // the field keeps the focus while the list is used
    connect(_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar* bar = _scroll->verticalScrollBar();
        if (!_filling && bar->maximum() > 0 && value == bar->maximum() && onScrolledToEnd) onScrolledToEnd();
    });
    auto* content = new QWidget;
    QBoxLayout* list = nullptr;
    layout::Column{layout::stretch}.spacing(Space::none).into(list).attachTo(content);
    _list = static_cast<QVBoxLayout*>(list);
    _scroll->setWidget(content);
    layout::Column{_scroll}.margins(Space::none, Space::s).spacing(Space::xs).attachTo(box);
    _box = box;
}

void SearchFieldOverlayBase::open() {
    ensureBox();
    if (_box->isVisible()) return;
    QWidget* top = window();
    // At least wide enough for a name with its phone number under a narrow field, within the window.
    const int wide = std::min(std::max(width(), minimumListWidth), top->width());
    _box->setFixedWidth(wide);
    const QPoint under = mapTo(top, QPoint(0, height() + gapBelowField));
    _box->move(std::clamp(under.x(), 0, std::max(0, top->width() - wide)), under.y());
    _box->show();
    _box->raise();
}

void SearchFieldOverlayBase::close() {
    if (_box) _box->hide();
}

void SearchFieldOverlayBase::toggle() {
    if (isOpen()) close();
    else open();
}

void SearchFieldOverlayBase::refresh() {
    ++_generation;
    ask(_edit->text(), _generation);
}

void SearchFieldOverlayBase::clearList() {
    while (_list->count() > 1) {
        QLayoutItem* item = _list->takeAt(0);
        if (item->widget()) item->widget()->deleteLater();
        delete item;
    }
}

void SearchFieldOverlayBase::showLoading() {
    ensureBox();
    _filling = true;
    clearList();
    QWidget* indicator = _loadingIndicator ? _loadingIndicator() : nullptr;
    if (!indicator) {
        auto* bar = new QProgressBar;
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        indicator = bar;
    }
    _list->insertWidget(0, indicator);
    _box->setFixedHeight(std::min(_maxHeight, 64));
    _filling = false;
}

void SearchFieldOverlayBase::showItems(const std::vector<QWidget*>& items) {
    ensureBox();
    _filling = true;
    clearList();
    if (items.empty()) {
        if (QWidget* empty = _emptyView ? _emptyView() : nullptr) _list->insertWidget(0, empty);
    }
    for (std::size_t i = 0; i < items.size(); ++i) _list->insertWidget(static_cast<int>(i), items[i]);
    // As high as the list laid out with its own and the box's insets, and never lower than its
    // rows, up to the limit; past it the list scrolls.
    const QMargins boxInsets = _box->layout() ? _box->layout()->contentsMargins() : QMargins();
    int rows = 0;
    // A row of a fixed height counts that height, not the hint of its content.
    for (QWidget* item : items) rows += std::max(item->sizeHint().height(), item->minimumHeight());
    const int height = std::max(_list->sizeHint().height(), rows) + boxInsets.top() + boxInsets.bottom();
    _box->setFixedHeight(std::min(_maxHeight, height));
    _filling = false;
}

bool SearchFieldOverlayBase::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _edit && event->type() == QEvent::FocusIn) {
        open();  // the list opens when the field gets the focus
        refresh();
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace marvo
