#pragma once

class QScreen;
class QWidget;

namespace marvo {

// Gives the window the whole rectangle of `screen` (not just its free work area). Without a
// screen the window keeps its geometry.
void placeOnScreen(QWidget& window, const QScreen* screen);

// Test and diagnostic hook: when the environment variable MARVO_AUTOCLOSE_MS holds a number of
// milliseconds, the window is closed that long after this call, or later once start-up has shown
// its first view in a main window (at most a minute later), which ends the program the ordinary
// way (the last window closed, after the network log is written). Before closing it prints the line
// "MARVO_AUTOCLOSE title=<window title>" to standard output.
void installAutoClose(QWidget& window);

}  // namespace marvo
