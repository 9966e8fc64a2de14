#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/async/stream.h"

namespace marvo {

// Decides whether a hardware key belongs to the quick sale: only while nothing covers it. A sheet,
// dialog or notice layer that the page opened (`cover()`), the main window's modal layer, or the
// keyboard focus sitting in a field outside the page (a sheet opened by someone else) each keep
// the keys from the cart; the focus on a frame around the page does not. The page and the
// quick-sale controller both listen to `keys()`, so one rule holds for both.
class QuickSaleKeyGate : public std::enable_shared_from_this<QuickSaleKeyGate> {
public:
    // Follows the application's key stream and modal-layer stream.
    QuickSaleKeyGate();
    // Follows the given streams (tests feed them).
    QuickSaleKeyGate(Stream<int> keys, Stream<QPointer<QWidget>> layers);
    ~QuickSaleKeyGate();
    QuickSaleKeyGate(const QuickSaleKeyGate&) = delete;
    QuickSaleKeyGate& operator=(const QuickSaleKeyGate&) = delete;

    // The page whose widgets may hold the focus while keys pass.
    void setArea(QWidget* area) { _area = area; }
    // The field whose caret Left and Right move while it holds text: those keys are the field's
    // then, not the cart's.
    void setCaretField(QLineEdit* field) { _caretField = field; }

    // Keys that reach the uncovered quick sale (Qt::Key values).
    [[nodiscard]] Stream<int> keys() const { return _passed; }
    // Whether the quick sale is covered: true when a cover starts, false when the last ends.
    [[nodiscard]] Stream<bool> covered() const { return _covered; }
    [[nodiscard]] bool isCovered() const { return _covers > 0 || _layerOpen; }
    // Whether a key pressed now reaches the quick sale.
    [[nodiscard]] bool passes() const;

    // Held for as long as a sheet or dialog of the page is open. It holds the gate: the coroutine
    // that waits for the sheet may end after the page (and its hold on the gate) is gone.
    class Cover {
    public:
        explicit Cover(std::shared_ptr<QuickSaleKeyGate> gate);
        ~Cover();
        Cover(const Cover&) = delete;
        Cover& operator=(const Cover&) = delete;

    private:
        std::shared_ptr<QuickSaleKeyGate> _gate;
    };
    // The gate is always held by a shared pointer.
    [[nodiscard]] Cover cover() { return Cover(shared_from_this()); }

private:
    void changed(bool before);
    [[nodiscard]] bool movesCaret(int key) const;

    QPointer<QWidget> _area;
    QPointer<QLineEdit> _caretField;
    Stream<int> _passed;
    Stream<bool> _covered;
    Subscription _keys;
    Subscription _layers;
    int _covers = 0;
    bool _layerOpen = false;
};

}  // namespace marvo
