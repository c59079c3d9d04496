// The texts a box's owner keeps on the box to type again with one tap: a file each in a
// directory of the state directory, at most kMaxBytes each and kMaxTexts in all. Safe to use
// from several of the server's threads at once.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

struct SavedTextInfo {
    std::string name;
    size_t bytes = 0;
};

class SavedTexts {
  public:
    static constexpr size_t kMaxBytes = 1024 * 1024;
    static constexpr size_t kMaxTexts = 100;
    static constexpr size_t kMaxNameBytes = 100;

    // `directory` is made (for this user alone) at the first save.
    explicit SavedTexts(std::string directory);

    // By name; files there that no name of ours could make are passed over.
    std::vector<SavedTextInfo> List() const;
    // Each false with `error` said as one line for the page.
    bool Save(const std::string& name, const std::string& bytes, std::string& error);
    bool Read(const std::string& name, std::string& bytes, std::string& error) const;
    bool Rename(const std::string& from, const std::string& to, std::string& error);
    bool Delete(const std::string& name, std::string& error);

    // A name a user may give: 1 to kMaxNameBytes bytes of UTF-8, no control characters, no /
    // or \, not beginning with a dot or a blank nor ending with a blank. It is the file's name,
    // so no name reaches outside the directory.
    static bool ValidName(const std::string& name);

  private:
    std::string PathOf(const std::string& name) const;
    size_t CountLocked() const;

    const std::string directory;
    mutable std::mutex mutex;
};
