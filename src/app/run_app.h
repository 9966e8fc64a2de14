#pragma once

class QMainWindow;

namespace marvo {

class HostChannels;

// Entry of the application library: runs start-up inside `window` (title, root view) and shows
// it. Returns at once; start-up continues on the event loop.
void runApp(HostChannels& channels, QMainWindow& window);

}  // namespace marvo
