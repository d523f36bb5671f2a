#pragma once

#include <functional>

namespace tandrel {

class TandrelHostApp;

// The host's process, as `embrik-host` runs it: its command line read, its libraries looked at,
// the one host of the user made or the request handed to it, the windows opened and the event
// loop run. From the moment this process is the host, every way it ends (Ctrl+Q, SIGTERM,
// SIGINT, SIGHUP, a session's end) takes one path (platform::Quit): the host's own writes are
// finished, the window, the single-instance lock and the socket let go, and the process ends.
// `started` runs once the host has opened its window and taken its own request (test
// programs drive the host from there); the function returns only when this process did not
// become the host.
int runHost(int argc, char **argv, const std::function<void(TandrelHostApp &)> &started = {});

} // namespace tandrel
