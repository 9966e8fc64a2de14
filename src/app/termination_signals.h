#pragma once

class QWidget;

namespace marvo {

// SIGTERM and SIGINT end the program like a close of the main window: the close goes through the
// window's lifecycle guard (the network log is flushed), the root scope goes at quit (the
// database is closed), and the process exits with status 0. A close that does not finish within
// a few seconds quits the event loop anyway.
void handleTerminationSignals(QWidget& window);

}  // namespace marvo
