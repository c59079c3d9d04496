// Paths and system texts as this program holds them: UTF-8 in a std::string. Windows' narrow
// file calls read a std::string in the ANSI code page, which cannot name every folder (a
// Japanese user's profile, an emoji) and turns an accented name into another one on each round
// trip; paths therefore go to and from the system through these, as UTF-16 there and UTF-8
// here. On Linux the paths pass unchanged.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

// UTF-16 (Windows' wide texts; UTF-32 where wchar_t is 32 bits) to and from UTF-8. What is no
// character (a lone surrogate, a bad UTF-8 sequence) becomes U+FFFD; nothing throws.
std::string Utf8FromWide(std::wstring_view wide);
std::wstring WideFromUtf8(std::string_view utf8);

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

// open(), stat() and fopen() by a UTF-8 path (the wide calls of the C library on Windows).
int OpenUtf8Path(const std::string& path, int flags, int mode = 0);
int StatUtf8Path(const std::string& path, struct stat& info);
std::FILE* OpenUtf8File(const std::string& path, const char* mode);
