/*
 * Names, opens and joins the local stream socket through which texts to type arrive.
 * TypeSocketDirectories gives the folders to try in order, and TypeSocketPathIn turns one into a
 * socket path. ListenOnTypeSocket first calls ConnectToTypeSocket on that path to learn whether a
 * listener is alive there, then binds. AcceptTypeClient takes clients from the descriptor it
 * returns. Descriptors belong to the caller, and -1 means failure.
 */
#include "typeservice/type_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kServiceDirectory = "/run/fm77av-keyboard";

bool AddressOf(const std::string& path, sockaddr_un& address) {
    address = {};
    address.sun_family = AF_UNIX;
    // The path must leave room for its closing zero: with a 108-byte sun_path, 107 characters are
    // the most that fit.
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // "/run/a/b.sock" gives "/run/a"; "/b.sock" and "b.sock" give an empty string, which tells the
    // caller that there is no folder to make.
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> TypeSocketDirectories() {
    std::vector<std::string> directories;
    if (const char* runtime = std::getenv("RUNTIME_DIRECTORY"); runtime && *runtime) {
        // systemd lists one folder for each RuntimeDirectory= name, split by colons.
        const std::string list = runtime;
        directories.push_back(list.substr(0, list.find(':')));
    }
    if (const char* session = std::getenv("XDG_RUNTIME_DIR"); session && *session) {
        directories.push_back(session);
    }
    directories.push_back(kServiceDirectory);
    return directories;
}

std::string TypeSocketPathIn(const std::string& directory) {
    return directory + "/fm77av-keyboard.sock";
}

int ListenOnTypeSocket(const std::string& path, std::string& problem) {
    sockaddr_un address;
    if (!AddressOf(path, address)) {
        problem = "the path is too long for a socket";
        return -1;
    }
    int error = 0;
    const int other = ConnectToTypeSocket(path, error);
    if (other >= 0) {
        close(other);
        problem = "another instance listens there";
        return -1;
    }
    struct stat existing;
    // Only a refused connection shows a socket file with no listener behind it. lstat does not
    // follow links, so a link or a plain file at this path stays, and bind then fails on it.
    if (error == ECONNREFUSED && lstat(path.c_str(), &existing) == 0 &&
        S_ISSOCK(existing.st_mode)) {
        unlink(path.c_str());  // left by an instance that is gone
    }
    const std::string parent = ParentOf(path);
    if (!parent.empty() && mkdir(parent.c_str(), 0755) != 0 && errno != EEXIST) {
        problem = std::strerror(errno);
        return -1;
    }
    // Non-blocking, so an accept with no client waiting returns at once. After bind makes the
    // file, chmod comes before listen: no connection is taken until the mode is set.
    const int listening = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listening < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    // Owner and group alone: the service's group is who may type.
    if (bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0660) != 0 || listen(listening, 8) != 0) {
        // Read before close, which may change errno.
        problem = std::strerror(errno);
        close(listening);
        return -1;
    }
    return listening;
}

int ConnectToTypeSocket(const std::string& path, int& error) {
    sockaddr_un address;
    if (!AddressOf(path, address)) {
        error = ENAMETOOLONG;
        return -1;
    }
    const int connection = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connection < 0) {
        error = errno;
        return -1;
    }
    if (connect(connection, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        close(connection);
        return -1;
    }
    error = 0;
    return connection;
}

int AcceptTypeClient(int listeningSocket) {
    // On Linux an accepted socket does not inherit these flags from the listening one, so they are
    // asked for again.
    return accept4(listeningSocket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
}
