#include "app/file_names.h"

#include <algorithm>

namespace lumipad {

void useDefaultFileName(FileChoice& file) {
    file.fileName = kDefaultFileName;
    file.saveFormat = SaveFormat::Png;
    file.filterIndex = 0;
}

void applyDefaultFileName(FileChoice& file) {
    if (file.fileName.empty()) useDefaultFileName(file);
}

void formatFromExtension(FileChoice& file) {
    std::string extension = extensionOf(file.fileName);
    // Letters outside ASCII cannot turn any extension into JPG, JPEG or BMP, so ASCII
    // upper-casing decides exactly as full upper-casing would.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    if (extension == "JPG" || extension == "JPEG") {
        file.saveFormat = SaveFormat::Jpeg;
        file.filterIndex = 1;
    } else if (extension == "BMP") {
        file.saveFormat = SaveFormat::Bmp;
        file.filterIndex = 2;
    } else {
        file.saveFormat = SaveFormat::Png;
        file.filterIndex = 0;
    }
}

std::string extensionOf(std::string_view name) {
    for (std::size_t i = name.size(); i-- > 0;) {
        const char c = name[i];
        if (c == ' ' || c == '/' || c == '\\') return {};
        if (c != '.') continue;
        // A leading dot names a hidden file, not an extension.
        if (i == 0 || name[i - 1] == '/' || name[i - 1] == '\\') return {};
        const std::string_view extension = name.substr(i + 1);
        return std::string(extension.substr(0, extension.find('"')));
    }
    return {};
}

}  // namespace lumipad
