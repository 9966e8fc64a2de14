#include "features/sale/presentation/pages/new_sale_page.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPlainTextEdit>
#include <QAbstractSpinBox>
#include <QTextEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <cmath>
#include <utility>
#include "core/async/detached.h"
#include "core/local_source/local_storage.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/functions/app_streams.h"
#include "features/till/public/discount_limit_errors.h"
#include "features/sale/presentation/pages/sections/sale_cart_section.h"
#include "features/sale/presentation/pages/sections/sale_customer_section.h"
#include "features/sale/presentation/pages/sections/sale_hotkey_section.h"
#include "features/sale/presentation/pages/sections/sale_receipt_section.h"
#include "features/sale/presentation/pages/sections/sale_section_parts.h"
#include "features/sale/presentation/pages/sections/sale_totals_section.h"
#include "features/till/public/till_references.h"
#include "features/sale/presentation/widgets/cart_line_widget.h"
#include "features/sale/presentation/widgets/discount_controls.h"
#include "features/sale/presentation/widgets/product_search_overlay.h"
#include "features/sale/presentation/widgets/sale_dialogs.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

// The sale page's keys: its hot keys, and a scanner's burst routed to the barcode path wherever the
// focus is on the page.

namespace marvo {

bool NewSalePage::hotkeysEnabled() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->property("saleTextField").toBool()) return false;
    return true;
}

bool NewSalePage::handleKey(int key) {
    const SaleState& s = controller().state();
    if (_stack->currentIndex() != 2) return false;
    if (key == Qt::Key_Down && _search->hasFocus()) {
        setFocus();
        return true;
    }
    if (!hotkeysEnabled()) return false;
    CartLineWidget* selected = _cart->selectedLine();
    switch (key) {
        case Qt::Key_Slash:
            _search->setFocus();
            return true;
        case Qt::Key_Down:
            _cart->moveSelection(1);
            return true;
        case Qt::Key_Up:
            _cart->moveSelection(-1);
            return true;
        case Qt::Key_Right:
        case Qt::Key_Left:
            if (!selected || selected->params().item.isGiftCard) return false;
            // Marking codes make such a quantity; a step would reach the controller without them.
            if (selected->markingDriven()) return true;
            if (key == Qt::Key_Right)
                selected->quantityField()->stepUp();
            else
                selected->quantityField()->stepDown();
            return true;
        case Qt::Key_S:
            if (!selected || !selected->params().onPriceTap) return false;
            selected->params().onPriceTap();
            return true;
        case Qt::Key_D:
            if (!selected) return false;
            selected->params().onDelete();
            return true;
        case Qt::Key_J:
            if (customerField()->isVisible()) customerField()->setFocus();
            return true;
        case Qt::Key_K:
            if (!_receipt->discountShown()) return false;
            _receipt->discount()->input()->setFocus();
            return true;
        case Qt::Key_L:
            if (!somethingToPay(s)) return false;
            pay(false);
            return true;
        case Qt::Key_O:
            // The postpone button's key cap: the same sheet, when the button is enabled.
            if (postponeButton()->params().isDisabled) return false;
            _tasks.start(openPostpone(), QStringLiteral("NewSalePage: postpone"));
            return true;
        case Qt::Key_F1:
            if (!somethingToPay(s) || s.orderActionStatus == RequestStatus::inProgress || !s.quickCashPayEnabled()) return false;
            pay(true);
            return true;
        default:
            return false;
    }
}

namespace {

// A field the cashier is typing into: keys there are text, never a scan or a shortcut.
bool typingInto(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

// A key a scanner types as part of a code (Enter ends it): one printable character, no modifier.
bool codeCharacter(const QKeyEvent* key) {
    if (key->text().size() != 1 || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) return false;
    const QChar ch = key->text().at(0);
    return ch.isPrint() && !ch.isSpace();
}

// The single-letter shortcuts; a letter of a code starts the same way.
bool shortcutLetter(int key) {
    switch (key) {
        case Qt::Key_S:
        case Qt::Key_D:
        case Qt::Key_J:
        case Qt::Key_K:
        case Qt::Key_L:
        case Qt::Key_O:
            return true;
        default:
            return false;
    }
}

}  // namespace

bool NewSalePage::shortcutActs(int key) const {
    if (_stack->currentIndex() != 2 || !hotkeysEnabled()) return false;
    const SaleState& s = controller().state();
    CartLineWidget* selected = _cart->selectedLine();
    switch (key) {
        case Qt::Key_S: return selected && selected->params().onPriceTap;
        case Qt::Key_D: return selected != nullptr;
        case Qt::Key_J: return true;
        case Qt::Key_K: return _receipt->discountShown();
        case Qt::Key_L: return somethingToPay(s);
        case Qt::Key_O: return !postponeButton()->params().isDisabled;
        default: return false;
    }
}

void NewSalePage::focusSearch() {
    if (_search && _stack->currentIndex() == 2) _search->setFocus(Qt::OtherFocusReason);
}

void NewSalePage::runHeldShortcut() {
    _heldShortcut->stop();
    const int key = std::exchange(_heldKey, 0);
    _heldText.clear();
    // What the key would have done when it was pressed decides; a key that did nothing then
    // does nothing later either.
    if (key && std::exchange(_heldActs, false)) handleKey(key);
}

bool NewSalePage::routeKey(QWidget* receiver, QKeyEvent* key) {
    if (_stack->currentIndex() != 2 || key->isAutoRepeat()) return false;
    if (typingInto(receiver) || typingInto(QApplication::focusWidget())) return false;
    if (!codeCharacter(key) || key->key() == Qt::Key_Slash) {
        // Enter or a navigation key: a letter waiting for its company was the shortcut after all.
        if (_heldKey) runHeldShortcut();
        return false;
    }
    if (_heldKey) {
        // A second character within the scanner's pace: the letter began a code.
        _heldShortcut->stop();
        const QString start = _heldText + key->text();
        _heldKey = 0;
        _heldText.clear();
        focusSearch();
        _search->insert(start);
        return true;
    }
    if (key->modifiers() == Qt::NoModifier && shortcutLetter(key->key())) {
        _heldKey = key->key();
        _heldText = key->text();
        _heldActs = shortcutActs(_heldKey);
        _heldShortcut->start();
        return true;
    }
    // Any other character starts a code: it goes to the search field, and so do the keys after it.
    focusSearch();
    _search->insert(key->text());
    return true;
}

bool NewSalePage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // With the focus nowhere (a line that held it was rebuilt) the window gets the keys.
        const bool nowhere = widget && widget == window() && QApplication::focusWidget() == nullptr;
        const bool mine = widget && (widget == this || isAncestorOf(widget) || nowhere);
        const bool overlay = _overlay && widget && (_overlay == widget || _overlay->isAncestorOf(widget));
        if (mine && !overlay) {
            if (routeKey(widget, key)) return true;
            if (!key->isAutoRepeat() && key->modifiers() == Qt::NoModifier && handleKey(key->key())) return true;
        }
    }
    return Page::eventFilter(watched, event);
}

}  // namespace marvo
