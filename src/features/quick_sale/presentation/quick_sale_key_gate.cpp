#include "features/quick_sale/presentation/quick_sale_key_gate.h"

#include <QApplication>

#include "core/utils/functions/app_streams.h"

namespace marvo {

QuickSaleKeyGate::QuickSaleKeyGate() : QuickSaleKeyGate(AppStreams::keyStream(), AppStreams::layerStateStream()) {}

QuickSaleKeyGate::QuickSaleKeyGate(Stream<int> keys, Stream<QPointer<QWidget>> layers) {
    _keys = keys.listen([this](int key) {
        if (passes() && !movesCaret(key)) _passed.add(key);
    });
    _layers = layers.listen([this](const QPointer<QWidget>& layer) {
        const bool before = isCovered();
        _layerOpen = !layer.isNull();
        changed(before);
    });
}

QuickSaleKeyGate::~QuickSaleKeyGate() {
    _keys.cancel();
    _layers.cancel();
}

bool QuickSaleKeyGate::passes() const {
    if (isCovered() || !_area || !_area->isVisible()) return false;
    const QWidget* focus = QApplication::focusWidget();
    // No focus at all (a line that held it was rebuilt), or the focus given back to a frame
    // around the page (a click where no control takes it): the keys are the page's.
    if (!focus || focus == _area->window() || focus->isAncestorOf(_area)) return true;
    return focus == _area || _area->isAncestorOf(focus);
}

bool QuickSaleKeyGate::movesCaret(int key) const {
    return (key == Qt::Key_Left || key == Qt::Key_Right) && _caretField && !_caretField->text().isEmpty();
}

void QuickSaleKeyGate::changed(bool before) {
    if (before != isCovered()) _covered.add(isCovered());
}

QuickSaleKeyGate::Cover::Cover(std::shared_ptr<QuickSaleKeyGate> gate) : _gate(std::move(gate)) {
    const bool before = _gate->isCovered();
    ++_gate->_covers;
    _gate->changed(before);
}

QuickSaleKeyGate::Cover::~Cover() {
    const bool before = _gate->isCovered();
    --_gate->_covers;
    _gate->changed(before);
}

}  // namespace marvo
