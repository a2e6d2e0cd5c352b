// The page's files as the build embedded them (embed.cmake writes the table).
#pragma once

#include <cstddef>
#include <string_view>

namespace Velmora::web {

struct Embedded_file {
    std::string_view name;  // the file name in web/page
    std::string_view body;
};

extern const Embedded_file embedded_files[];
extern const std::size_t embedded_file_count;

}  // namespace Velmora::web
