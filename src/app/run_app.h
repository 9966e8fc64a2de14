#pragma once

class QMainWindow;

namespace marvo {

class HostChannels;

// Entry of the application library: runs start-up inside `window` (title, root view, or the
// start-up error view when start-up fails). Returns when start-up first waits; the rest runs on
// the event loop. `channels` and `window` must outlive the program's event loop.
void runApp(HostChannels& channels, QMainWindow& window);

}  // namespace marvo
