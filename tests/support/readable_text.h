#pragma once

#include <functional>

#include <QList>
#include <QSize>
#include <QStringList>

class QWidget;

namespace marvo::test {

// The two window sizes every screen is checked at: the smallest till screen and a full-HD one.
inline constexpr QSize smallWindow{1366, 768};
inline constexpr QSize largeWindow{1920, 1080};

// A label with this property true draws its text smaller when it is narrower than the text, so it
// is never clipped at its sides.
inline constexpr const char* shrinksTextToFitProperty = "shrinksTextToFit";

struct ReadableOptions {
    // Widgets allowed to lie over others (an open drop-down the test opened on purpose). Texts
    // inside them are still checked for clipping; they are only not reported as covering.
    QList<const QWidget*> mayCover;
};

// Every visible text under `root` that a cashier could not read whole, one line each naming the
// widget (class and object-name path) and what is wrong:
// - clipped: a label narrower or lower than its text, a wrapped label shorter than its lines, a
//   button narrower than its caption, a line edit lower than its font, a control given less room
//   than its minimum size hint;
// - elided: a text shown with "…";
// - cut off: a text widget that reaches past the edge of a container that clips it (the window, a
//   frame), except the viewport of a scroll area, whose content scrolls into view;
// - covered: two texts drawn over each other (a notice over the search field, a label under a
//   floating panel), neither inside the other.
// Content shown scaled through a graphics view (the window's scaling box below the design width)
// is checked in its own coordinates.
[[nodiscard]] QStringList readabilityProblems(const QWidget& root, const ReadableOptions& options = {});

// EXPECTs no problem under `root`, listing them all when there are.
void expectReadable(const QWidget& root, const ReadableOptions& options = {});

// Turns the event loop until the layouts have settled and returns what `check` (a call of
// readabilityProblems, perhaps filtered) still finds then: a problem that lasts a second.
[[nodiscard]] QStringList settledReadabilityProblems(const std::function<QStringList()>& check);

// Resizes the top-level `window` to `size`, shows it, lets layouts and posted events settle, and
// expects every text readable. Returns the problems so a caller can add its own context.
QStringList expectReadableAt(QWidget& window, QSize size, const ReadableOptions& options = {});

}  // namespace marvo::test
