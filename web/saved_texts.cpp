/*
 * Keeps named texts as files in one directory, a file for each. Every call that takes a name
 * checks it with ValidName before PathOf makes a path of it, which keeps the path inside the
 * directory. The public calls that touch the disk hold one mutex throughout, so a check and the
 * change that rests on it are one step for the threads sharing the object. Calls that can be
 * refused return false and leave a message for the user in `error`.
 */
#include "web/saved_texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "private_directories.h"
#include "text/utf8.h"

namespace {

// PathOf adds it and NameOfFile takes it off; the two must stay each other's reverse.
constexpr const char* kSuffix = ".txt";
const std::string kNameRule =
    "A name is 1 to 100 characters, without / or \\, and does not begin with a dot";

// The name a file of ours has, or "" for any other file.
std::string NameOfFile(const std::string& file) {
    const size_t suffix = std::strlen(kSuffix);
    // "notes.txt" has 9 characters, less 4 leaves "notes". A file called just ".txt" would leave
    // no name and is passed over.
    if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, kSuffix) != 0) {
        return "";
    }
    std::string name = file.substr(0, file.size() - suffix);
    // Files whose names Read or Delete would refuse are not listed either.
    return SavedTexts::ValidName(name) ? name : "";
}

}  // namespace

// Touches no disk: the directory is made by the first Save.
SavedTexts::SavedTexts(std::string dir) : directory(std::move(dir)) {}

// Refusing slashes and a leading dot is what rules out names such as "../x". The length is counted
// in bytes, and a kana takes three in UTF-8.
bool SavedTexts::ValidName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes || name.front() == '.' || name.front() == ' ' ||
        name.back() == ' ') {
        return false;
    }
    size_t position = 0;
    while (position < name.size()) {
        char32_t c = 0;
        const size_t length = DecodeUtf8At(name, position, c);
        // Besides the slashes this refuses bytes that are not UTF-8 and the control characters:
        // below 0x20, 0x7F, and 0x80 to 0x9F.
        if (length == 0 || c < 0x20 || c == 0x7F || c == '/' || c == '\\' ||
            (c >= 0x80 && c < 0xA0)) {
            return false;
        }
        position += length;
    }
    return true;
}

// Does no checking: `name` must have passed ValidName.
std::string SavedTexts::PathOf(const std::string& name) const {
    return directory + "/" + name + kSuffix;
}

std::vector<SavedTextInfo> SavedTexts::List() const {
    const std::lock_guard<std::mutex> lock(mutex);
    std::vector<SavedTextInfo> found;
    std::error_code error;
    // A directory that is missing or cannot be read gives an empty list, not an error.
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code fileError;
        if (!entry->is_regular_file(fileError)) {
            continue;
        }
        const std::string name = NameOfFile(entry->path().filename().string());
        const uintmax_t size = entry->file_size(fileError);
        // A file that vanishes or cannot be measured during the walk is left out, and the walk
        // goes on.
        if (!name.empty() && !fileError) {
            found.push_back(SavedTextInfo{name, static_cast<size_t>(size)});
        }
    }
    std::sort(found.begin(), found.end(),
              [](const SavedTextInfo& a, const SavedTextInfo& b) { return a.name < b.name; });
    return found;
}

// The caller holds the mutex already; taking it here, or calling List from Save, would lock it
// twice in one thread.
size_t SavedTexts::CountLocked() const {
    size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(directory, error), end; !error && entry != end;
         entry.increment(error)) {
        if (!NameOfFile(entry->path().filename().string()).empty()) {
            ++count;
        }
    }
    return count;
}

bool SavedTexts::Save(const std::string& name, const std::string& bytes, std::string& error) {
    if (!ValidName(name)) {
        error = kNameRule;
        return false;
    }
    if (bytes.size() > kMaxBytes) {
        error = "A kept text is at most 1 MiB";
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    const std::string path = PathOf(name);
    // Only a new name counts against the limit, so with the store full an old text can still be
    // saved over.
    if (access(path.c_str(), F_OK) != 0 && CountLocked() >= kMaxTexts) {
        error = "At most 100 texts are kept: delete one first";
        return false;
    }
    if (!MakePrivateDirectories(directory)) {
        error = "Cannot make " + directory + ": " + std::strerror(errno);
        return false;
    }
    // Written whole beside it, then put in its place: a failed save leaves the old text.
    const std::string temporary = directory + "/.saving";
    // One fixed temporary name is enough because the mutex lets one save run at a time. It lacks
    // the suffix, so it is never listed, and O_TRUNC empties what an interrupted save left.
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = "Cannot write " + temporary + ": " + std::strerror(errno);
        return false;
    }
    size_t written = 0;
    // write may take fewer bytes than asked, so the loop goes on from where it stopped; a signal
    // only means trying again.
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            // The message is made before close and unlink, which may change errno.
            error = "Cannot write " + temporary + ": " + std::strerror(errno);
            close(fd);
            unlink(temporary.c_str());
            return false;
        }
        written += static_cast<size_t>(n);
    }
    // The bytes are forced to disk before the rename, so that after a power cut the name does not
    // stand for a file not yet written.
    if (fsync(fd) != 0 || close(fd) != 0 || rename(temporary.c_str(), path.c_str()) != 0) {
        error = "Cannot keep " + path + ": " + std::strerror(errno);
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// `bytes` is set only on success.
bool SavedTexts::Read(const std::string& name, std::string& bytes, std::string& error) const {
    if (!ValidName(name)) {
        error = kNameRule;
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    std::ifstream file(PathOf(name), std::ios::binary);
    if (!file) {
        error = "No kept text is called " + name;
        return false;
    }
    std::string read;
    char buffer[65536];
    // The last block is short, which makes read report failure although bytes came: 100000 bytes
    // arrive as 65536 and then 34464, the second seen only through gcount.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        read.append(buffer, static_cast<size_t>(file.gcount()));
        // Checked after each block, so a huge file put there by other means is not read whole into
        // memory.
        if (read.size() > kMaxBytes) {
            error = "The kept text " + name + " is more than 1 MiB";
            return false;
        }
    }
    bytes = std::move(read);
    return true;
}

bool SavedTexts::Rename(const std::string& from, const std::string& to, std::string& error) {
    if (!ValidName(from) || !ValidName(to)) {
        error = kNameRule;
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (access(PathOf(from).c_str(), F_OK) != 0) {
        error = "No kept text is called " + from;
        return false;
    }
    // rename would replace an existing text without a word, so that is ruled out first. Renaming a
    // text to its own name is let through and changes nothing.
    if (from != to && access(PathOf(to).c_str(), F_OK) == 0) {
        error = "A kept text is called " + to + " already";
        return false;
    }
    if (rename(PathOf(from).c_str(), PathOf(to).c_str()) != 0) {
        error = "Cannot rename " + from + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool SavedTexts::Delete(const std::string& name, std::string& error) {
    if (!ValidName(name)) {
        error = kNameRule;
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (unlink(PathOf(name).c_str()) != 0) {
        // ENOENT is the plain case of a name not kept; other errors give the system's reason.
        error = errno == ENOENT ? "No kept text is called " + name
                                : "Cannot delete " + name + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
