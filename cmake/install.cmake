# Install rules: the shared library with the catalogue in a folder of their own, lib/tavrilo
# (the library looks for chord_types.xml beside its own module file, and the shared lib/
# folder is no place for a bare data file), the public headers, and a CMake package so that
# a host writes find_package(TavriloShared CONFIG REQUIRED) and links
# TavriloShared::TavriloShared. Components: Runtime (library and catalogue), Development
# (headers and package files) and CLI (the tavrilo command, when it is built). The hosts
# above the facade come as static libraries for C++ hosts of their own, with their headers
# in include/tavrilo/render and include/tavrilo/songbook: TavriloShared::Render (SVG
# diagrams and sheets, text diagrams) and TavriloShared::Songbook (ChordPro, progressions,
# capo and transposition).
include(CMakePackageConfigHelpers)

set(TAVRILO_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/TavriloShared)
# Where the loader finds the library module: a DLL lives in the binary folder.
if(WIN32)
  set(TAVRILO_MODULE_DIR ${CMAKE_INSTALL_BINDIR})
else()
  set(TAVRILO_MODULE_DIR ${CMAKE_INSTALL_LIBDIR}/tavrilo)
endif()

install(TARGETS TavriloShared EXPORT TavriloSharedTargets
  LIBRARY DESTINATION ${TAVRILO_MODULE_DIR}
    COMPONENT Runtime
    NAMELINK_COMPONENT Development
  ARCHIVE DESTINATION ${TAVRILO_MODULE_DIR} COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Runtime)

install(FILES ${CMAKE_CURRENT_SOURCE_DIR}/data/chord_types.xml
  DESTINATION ${TAVRILO_MODULE_DIR}
  COMPONENT Runtime)

# The public surface is its folder; the engine's headers stay internal.
file(GLOB TAVRILO_PUBLIC_HEADERS CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/facade/include/tavrilo/*.h)
install(FILES ${TAVRILO_PUBLIC_HEADERS}
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavrilo
  COMPONENT Development)

install(EXPORT TavriloSharedTargets
  NAMESPACE TavriloShared::
  FILE TavriloSharedTargets.cmake
  DESTINATION ${TAVRILO_PACKAGE_DIR}
  COMPONENT Development)

# The library's dependencies are private to the shared object, so the package needs nothing
# but its target file.
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/TavriloSharedConfig.cmake
  CONTENT [[
# TavriloShared package: provides the imported target TavriloShared::TavriloShared.
include("${CMAKE_CURRENT_LIST_DIR}/TavriloSharedTargets.cmake")
]] @ONLY)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TavriloSharedConfigVersion.cmake
  VERSION ${PROJECT_VERSION}
  COMPATIBILITY SameMajorVersion)
install(FILES
    ${CMAKE_CURRENT_BINARY_DIR}/TavriloSharedConfig.cmake
    ${CMAKE_CURRENT_BINARY_DIR}/TavriloSharedConfigVersion.cmake
  DESTINATION ${TAVRILO_PACKAGE_DIR}
  COMPONENT Development)

# The command is defined in cli/, which is added after this file is read: decide at the end
# of the top-level directory whether it exists.
# render/ and songbook/ are added after this file is read, like cli/.
function(tavrilo_install_hosts)
  foreach(part render:Render songbook:Songbook)
    string(REPLACE ":" ";" part ${part})
    list(GET part 0 folder)
    list(GET part 1 name)
    if(NOT TARGET tavrilo_${folder})
      continue()
    endif()
    # Their headers include one another by bare name, from a folder of their own.
    set_target_properties(tavrilo_${folder} PROPERTIES
      EXPORT_NAME ${name}
      INTERFACE_INCLUDE_DIRECTORIES
        "$<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/${folder}>;$<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/tavrilo/${folder}>")
    install(TARGETS tavrilo_${folder} EXPORT TavriloSharedTargets
      ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development)
    file(GLOB headers ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    install(FILES ${headers}
      DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/tavrilo/${folder}
      COMPONENT Development)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tavrilo_install_hosts)

function(tavrilo_install_cli)
  if(TARGET tavrilo)
    set_target_properties(tavrilo PROPERTIES
      INSTALL_RPATH "$ORIGIN/../${TAVRILO_MODULE_DIR}")
    install(TARGETS tavrilo
      RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
      COMPONENT CLI)
  endif()
  # The web server `tavrilo serve` loads, where the command looks for it: beside the library.
  if(TARGET tavrilo_serve)
    install(TARGETS tavrilo_serve
      LIBRARY DESTINATION ${TAVRILO_MODULE_DIR}
      COMPONENT CLI)
  endif()
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL tavrilo_install_cli)
