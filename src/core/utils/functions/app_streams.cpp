/*
 * Holds the application's shared channels as function-local statics, built on first use; once the
 * focus widget is destroyed its QPointer is null and requestMainFocus does nothing.
 */
#include "core/utils/functions/app_streams.h"

namespace marvo {

Stream<int>& AppStreams::keyStream() {
    static Stream<int> stream;
    return stream;
}

Stream<QPointer<QWidget>>& AppStreams::layerStateStream() {
    static Stream<QPointer<QWidget>> stream;
    return stream;
}

QPointer<QWidget>& AppStreams::mainFocus() {
    static QPointer<QWidget> focus;
    return focus;
}

void AppStreams::requestMainFocus() {
    if (auto& f = mainFocus()) f->setFocus(Qt::OtherFocusReason);
}

}  // namespace marvo
