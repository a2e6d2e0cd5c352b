# Writes OUTPUT, a C++ source holding the catalogue INPUT as bytes, for a build with no file
# system to read it from.
file(READ ${INPUT} bytes HEX)
string(LENGTH "${bytes}" length)
math(EXPR size "${length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
set(source "// Generated from data/chord_types.xml by embed_catalogue.cmake; do not edit.\n")
string(APPEND source "#include <cstddef>\n\nnamespace Velmora {\n\n")
string(APPEND source "extern const char builtin_catalogue[] = {${bytes}'\\0'};\n")
string(APPEND source "extern const std::size_t builtin_catalogue_size = ${size};\n\n}  // namespace Velmora\n")
file(WRITE ${OUTPUT}.tmp "${source}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
