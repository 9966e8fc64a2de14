#pragma once

#include <QPointer>
#include <QWidget>

#include "core/async/stream.h"

namespace marvo {

// The application-wide channels through which keyboard input and modal layers travel.
class AppStreams {
public:
    // Key-down events (no repeats, no key-ups) that reach the main page, as Qt::Key values.
    // Listeners get only keys pressed after they subscribed.
    [[nodiscard]] static Stream<int>& keyStream();
    // The view to show as a modal layer over the main page; a null pointer removes the layer.
    [[nodiscard]] static Stream<QPointer<QWidget>>& layerStateStream();
    // The main page's focus owner that screens give the keyboard back to, so that key listeners
    // receive keys again.
    [[nodiscard]] static QPointer<QWidget>& mainFocus();
    static void requestMainFocus();
};

}  // namespace marvo
