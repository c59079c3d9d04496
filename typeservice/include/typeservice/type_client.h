// `--type` handed to a running headless instance, which holds the port: the text goes over the
// instance's socket, and the console shows what --type shows when it types the text itself.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/type_command.h"

struct RunningInstance {
    std::string path;
    // 0, or why the instance there cannot be reached (EACCES: not in the service's group).
    int error = 0;
};

// The type sockets a client tries, in order (TypeSocketDirectories).
std::vector<std::string> TypeSocketPaths();

// Why the instance at `path` cannot be reached, for the console: the system's words, and where
// it refused us (EACCES, EPERM) the group of the socket to join (`group`, when known).
std::string UnreachableInstanceText(const std::string& path, int error, const std::string& group);

// The first of TypeSocketDirectories whose socket answers, or one that is there but refuses
// us; none when no instance runs.
std::optional<RunningInstance> FindRunningInstance();

// Types options.path through the instance at `path`, with --type's output and exit statuses:
// 0 typed, 1 the transceiver failed or the instance refused or went away, 2 the text cannot be
// typed, 128 and the signal's number after an interrupt (130 for Ctrl+C; the typing stops at the
// instance, in order).
int TypeThroughRunningInstance(const std::string& path, const TypeCommandOptions& options);

// --type without a DEVICE, when an instance runs: its exit status. None when --type is to
// open the port itself.
std::optional<int> TypeThroughRunningInstanceIfAny(const TypeCommandOptions& options);
