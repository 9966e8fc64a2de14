#include "features/sale/presentation/pages/sale_keys.h"

#include "features/sale/presentation/pages/new_sale_page.h"
#include "shared/presentation/text_fields/scanner_keys.h"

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

namespace marvo {

namespace {

// A field the cashier is typing into: keys there are text, never a scan or a shortcut.
bool typingInto(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->isReadOnly();
    if (const auto* text = qobject_cast<const QTextEdit*>(w)) return !text->isReadOnly();
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(w)) return !plain->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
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

// How long a shortcut letter waits for a scanner's next character.
constexpr int kHeldShortcutMs = 50;

}  // namespace

SaleKeys::SaleKeys(NewSalePage& page) : _page(page), _heldShortcut(new QTimer(&page)) {
    _heldShortcut->setSingleShot(true);
    _heldShortcut->setInterval(kHeldShortcutMs);
    QObject::connect(_heldShortcut, &QTimer::timeout, &page, [this] { runHeldShortcut(); });
}

bool SaleKeys::hotkeysEnabled() const {
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->property("saleTextField").toBool()) return false;
    return true;
}

bool SaleKeys::handleKey(int key) {
    const SaleState& s = _page.controller().state();
    if (_page._stack->currentIndex() != 2) return false;
    // Either arrow leaves the search field for the cart; up arrives on the last line (the one
    // just scanned) when none is chosen, so that the letters after it act on that line.
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && _page._search->hasFocus()) {
        _page.setFocus();
        if (key == Qt::Key_Up) _page._cart->selectLastWhenNone();
        return true;
    }
    if (!keyActsHere(key)) return false;
    CartLineWidget* selected = _page._cart->selectedLine();
    switch (key) {
        case Qt::Key_Slash:
            // The cashier asked for the field to type in: letters are text there from now on.
            _page._search->setFocus(Qt::ShortcutFocusReason);
            _searchArmed = false;
            return true;
        case Qt::Key_Down:
            _page._cart->moveSelection(1);
            return true;
        case Qt::Key_Up:
            _page._cart->moveSelection(-1);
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
            if (_page.customerField()->isVisible()) _page.customerField()->setFocus();
            return true;
        case Qt::Key_K:
            if (!_page._receipt->discountShown()) return false;
            _page._receipt->discount()->input()->setFocus();
            return true;
        case Qt::Key_L:
            if (!_page.somethingToPay(s)) return false;
            _page.pay(false);
            return true;
        case Qt::Key_O:
            // The postpone button's key cap: the same sheet, when the button is enabled.
            if (_page.postponeButton()->params().isDisabled) return false;
            _page._tasks.start(_page.openPostpone(), QStringLiteral("NewSalePage: postpone"));
            return true;
        case Qt::Key_F1:
            if (!_page.somethingToPay(s) || _page.orderBusy(s) || !s.quickCashPayEnabled()) return false;
            _page.pay(true);
            return true;
        default:
            return false;
    }
}

bool SaleKeys::searchTakesLetters() const {
    return _searchArmed && _page._search && _page._search->hasFocus() && _page._search->text().isEmpty();
}

bool SaleKeys::keyActsHere(int key) const {
    if (hotkeysEnabled()) return true;
    if (!_searchArmed || !_page._search || !_page._search->hasFocus()) return false;
    if (key == Qt::Key_F1) return true;
    return shortcutLetter(key) && _page._search->text().isEmpty();
}

bool SaleKeys::shortcutActs(int key) const {
    if (_page._stack->currentIndex() != 2 || !keyActsHere(key)) return false;
    const SaleState& s = _page.controller().state();
    CartLineWidget* selected = _page._cart->selectedLine();
    switch (key) {
        case Qt::Key_S: return selected && selected->params().onPriceTap;
        case Qt::Key_D: return selected != nullptr;
        case Qt::Key_J: return true;
        case Qt::Key_K: return _page._receipt->discountShown();
        case Qt::Key_L: return _page.somethingToPay(s);
        case Qt::Key_O: return !_page.postponeButton()->params().isDisabled;
        default: return false;
    }
}

void SaleKeys::focusSearch() {
    if (!_page._search || _page._stack->currentIndex() != 2) return;
    _searchArmed = true;
    _page._search->setFocus(Qt::OtherFocusReason);
}

void SaleKeys::noteKey(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) return;  // the burst's end, read on submit
    if (!scannerCodeCharacter(key)) {
        _burst.clear();
        return;
    }
    if (!_keyClock.isValid()) _keyClock.start();
    const qint64 now = _keyClock.elapsed();
    if (_burst.isEmpty() || now - _lastCodeKeyAt > kScannerPaceMs) _burst.clear();
    _burst += key->text();
    _lastCodeKeyAt = now;
}

QString SaleKeys::scannedPart(const QString& text) const {
    // Text that was in the field before a scanner's burst (a stray letter, a word left from a
    // search) is no part of the code the scanner sent.
    const bool burstJustEnded = _keyClock.isValid() && _keyClock.elapsed() - _lastCodeKeyAt <= kScannerPaceMs;
    if (burstJustEnded && _burst.size() >= kShortestScannedCode && text.size() > _burst.size() && text.endsWith(_burst))
        return _burst;
    return text;
}

void SaleKeys::runHeldShortcut() {
    _heldShortcut->stop();
    const int key = std::exchange(_heldKey, 0);
    _heldText.clear();
    // What the key would have done when it was pressed decides; a key that did nothing then
    // does nothing later either.
    if (key && std::exchange(_heldActs, false)) handleKey(key);
}

bool SaleKeys::holdKey(const QKeyEvent* key) {
    if (key->isAutoRepeat()) return false;
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        if (_heldTyping.trimmed().isEmpty()) return false;
        _heldCodes << std::exchange(_heldTyping, QString());
        return true;
    }
    if (!scannerCodeCharacter(key)) return false;
    _heldTyping += key->text();
    return true;
}

void SaleKeys::replayHeldScans() {
    const QStringList codes = std::exchange(_heldCodes, {});
    const QString typing = std::exchange(_heldTyping, QString());
    if (_page._stack->currentIndex() != 2) return;
    for (const QString& code : codes) _page.scan(code);
    if (!typing.isEmpty()) {
        focusSearch();
        _page._search->insert(typing);
    }
}

void SaleKeys::holdScan(const QString& code) {
    if (!code.trimmed().isEmpty()) _heldCodes << code;
}

void SaleKeys::dropHeldScans() {
    if (!_heldCodes.isEmpty() || !_heldTyping.isEmpty())
        Log::w(QStringLiteral("Sale: %1 code(s) scanned while the shift was checked are dropped: the shift page is shown")
                   .arg(_heldCodes.size() + (_heldTyping.isEmpty() ? 0 : 1)));
    _heldCodes.clear();
    _heldTyping.clear();
}

bool SaleKeys::routeKey(QWidget* receiver, QKeyEvent* key) {
    if (_page._stack->currentIndex() == 1) return holdKey(key);
    if (_page._stack->currentIndex() != 2 || key->isAutoRepeat()) return false;
    // The search field the page focused, still empty: its letters may be shortcuts or a scan.
    const bool armedSearch = searchTakesLetters();
    if (!armedSearch && (typingInto(receiver) || typingInto(QApplication::focusWidget()))) return false;
    if (!scannerCodeCharacter(key) || key->key() == Qt::Key_Slash) {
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
        _page._search->insert(start);
        return true;
    }
    if (key->modifiers() == Qt::NoModifier && shortcutLetter(key->key())) {
        // A letter whose shortcut has nothing to do is the first letter of a search.
        if (armedSearch && !shortcutActs(key->key())) return false;
        _heldKey = key->key();
        _heldText = key->text();
        _heldActs = shortcutActs(_heldKey);
        _heldShortcut->start();
        return true;
    }
    if (armedSearch) return false;  // typed into the field, where it already is
    // Any other character starts a code: it goes to the search field, and so do the keys after it.
    focusSearch();
    _page._search->insert(key->text());
    return true;
}

bool SaleKeys::filter(QObject* watched, QEvent* event) {
    if (watched == _page._search && event->type() == QEvent::MouseButtonPress) _searchArmed = false;
    if (watched == _page._search && event->type() == QEvent::FocusOut) {
        // The focus went elsewhere on the screen; a window that only lost the activation keeps it.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) _searchArmed = false;
    }
    if (event->type() == QEvent::KeyPress && _page.isVisible()) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // With the focus nowhere (a line that held it was rebuilt) the window gets the keys.
        const bool nowhere = widget && widget == _page.window() && QApplication::focusWidget() == nullptr;
        const bool mine = widget && (widget == &_page || _page.isAncestorOf(widget) || nowhere);
        const bool overlay = _page._overlay && widget && (_page._overlay == widget || _page._overlay->isAncestorOf(widget));
        // Once per key, though the filter sees it again at each parent it goes up to.
        if ((watched == QApplication::focusWidget() || nowhere) && (mine || overlay)) noteKey(key);
        if (mine && !overlay) {
            if (routeKey(widget, key)) return true;
            if (!key->isAutoRepeat() && key->modifiers() == Qt::NoModifier && handleKey(key->key())) return true;
        }
    }
    return false;
}

}  // namespace marvo
