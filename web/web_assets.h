// The page, its script and its style, compiled into the program (see CMakeLists.txt).
#pragma once

#include <cstddef>
#include <string_view>

struct WebAsset {
    const char* path;  // as requested: "/", "/panel.js", ...
    const char* contentType;
    const unsigned char* data;
    size_t size;
};

// nullptr for a path that is none of them.
const WebAsset* FindWebAsset(std::string_view path);
