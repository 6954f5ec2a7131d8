#include "files/temporaryname.h"

#include <charconv>

namespace kelbrin {

std::string temporaryNameStart(std::uint64_t process)
{
    return std::string(TemporaryNamePrefix) + std::to_string(process) + "-";
}

std::optional<TemporaryName> parseTemporaryName(std::string_view name)
{
    if (!name.starts_with(TemporaryNamePrefix))
        return std::nullopt;
    name.remove_prefix(TemporaryNamePrefix.size());
    TemporaryName parsed;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), parsed.process);
    if (error != std::errc() || end == name.data() || end == name.data() + name.size() || *end != '-')
        return std::nullopt;
    name.remove_prefix(static_cast<std::size_t>(end - name.data()) + 1);
    parsed.keptAside = name.starts_with(KeptAsideMark);
    return parsed;
}

}  // namespace kelbrin
