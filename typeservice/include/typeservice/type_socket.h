// Where a headless instance takes texts to type, and the socket calls behind it: the one place
// of this folder that speaks to the system's Unix sockets.
#pragma once

#include <string>
#include <vector>

// The folders looked in, in order: $RUNTIME_DIRECTORY (systemd's, the first of its list),
// $XDG_RUNTIME_DIR, then /run/fm77av-keyboard. An instance listens in the first; a client tries
// each, so a user's session finds the service too.
std::vector<std::string> TypeSocketDirectories();
std::string TypeSocketPathIn(const std::string& directory);

// A listening socket at `path` (mode 0660, non-blocking), or -1 with `problem` set. A stale
// socket left by an instance that is gone is replaced; one that answers is left to its
// instance, and anything else there is left alone. The folder is made when it is missing.
int ListenOnTypeSocket(const std::string& path, std::string& problem);
// A connection to the instance at `path` (blocking), or -1 with `error` the errno.
int ConnectToTypeSocket(const std::string& path, int& error);
// The next connection waiting on a listening socket, non-blocking, or -1.
int AcceptTypeClient(int listeningSocket);
