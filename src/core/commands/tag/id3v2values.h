#pragma once

#include "commands/tag/taginputs.h"

#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// What Set Tag puts into the text frames of an ID3v2 tag: the values of the
// ID3v1 tag, but whole, in UTF-8. No value: the frame stays as it is (a field
// that Previous or NoName keeps); an empty one: the frame goes.
struct Id3v2Values {
    std::optional<std::string> title;
    std::optional<std::string> artist;
    std::optional<std::string> album;
    std::optional<std::string> year;
    std::optional<std::string> comment;
    // From a number and a blank that begin the file name ("07 Intro").
    std::optional<std::string> track;

    bool setsAnything() const { return title || artist || album || year || comment || track; }
};

// The values for a file of base name `baseName` (UTF-8 as far as it is;
// other bytes are taken as ISO-8859-1).
Id3v2Values id3v2ValuesFor(std::string_view baseName, const TagInputs& inputs);

}  // namespace kelbrin
