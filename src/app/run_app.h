#pragma once

class QMainWindow;

namespace marvo {

class HostChannels;
struct StartupOptions;

// Entry of the application library: runs start-up inside `window` (title, root view, or the
// start-up error view when start-up fails). Returns when start-up first waits; the rest runs on
// the event loop. `channels` and `window` must outlive the program's event loop.
void runApp(HostChannels& channels, QMainWindow& window);
// The same with start-up's options (a test's recorder of the steps).
void runApp(HostChannels& channels, QMainWindow& window, StartupOptions options);
// When the loop ends, runApp's handler runs endApp under a bound, whatever work is left on the
// program's threads: a task of the shared pool still running a few seconds after endApp, or an
// end that has not come through its steps 20 s after it began, ends the process at once with
// status 0, its database's lock let go (Qt's own end would wait for the pool's every task).

// The program's end, run when the main loop has ended: stops a start-up still under way and waits
// for its step to end (startup::stop), drops every scope (the database closes its
// connection, the scopes' Qt objects are freed before Qt is torn down), turns the loop until the
// session's services have finished going (the outbound engine hands its leases back in the store)
// and stops the shared compute worker.
void endApp();

}  // namespace marvo
