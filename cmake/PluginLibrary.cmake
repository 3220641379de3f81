# The plugin's sources, in the order Android.bp lists them (tests/vendorbuild
# compares the two lists), relative to the project's folder.
set(PR_PLUGIN_SOURCES
  plugin/CreateCryptoFactory.cpp
  plugin/PRCryptoFactory.cpp
  plugin/PRCryptoPlugin.cpp
  session/InitDataFields.cpp
  session/SessionOpen.cpp
  session/LicenseBinding.cpp
  session/SessionTeardown.cpp
  decrypt/ContextTable.cpp
  decrypt/DescriptorTable.cpp
  decrypt/SampleChecks.cpp
  decrypt/TrustedDecrypt.cpp
  decrypt/DecryptDispatch.cpp
  util/ByteHelpers.cpp
  util/LogLevel.cpp
)

# pr_add_plugin_library(NAME [VERBOSE_LINES ON|OFF])
#
# Makes a plugin library: the shipped one and every variant of it, so that
# a variant differs from the shipped library only in what it asks for.
# VERBOSE_LINES (default PR_LOG_VERBOSE) compiles the verbose per-sample
# log lines in or out. Only the entry point and the plugin class are
# exported (plugin/exports.map), everything else is hidden. The platform's
# libraries are not linked: their symbols stay undefined and resolve at
# load time, as on the device.
function(pr_add_plugin_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "VERBOSE_LINES" "")
  if(NOT DEFINED arg_VERBOSE_LINES)
    set(arg_VERBOSE_LINES ${PR_LOG_VERBOSE})
  endif()
  list(TRANSFORM PR_PLUGIN_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/ OUTPUT_VARIABLE sources)
  set(exports ${PROJECT_SOURCE_DIR}/plugin/exports.map)

  add_library(${name} SHARED ${sources})
  target_include_directories(${name}
    PUBLIC ${PROJECT_SOURCE_DIR}/plugin
    PRIVATE ${PROJECT_SOURCE_DIR}/util ${PROJECT_SOURCE_DIR}/session)
  target_compile_definitions(${name} PRIVATE PR_LOG_VERBOSE=$<BOOL:${arg_VERBOSE_LINES}>)
  # The plugin's own calls never go to another library's definition: they
  # may be direct and inlined instead of going through the PLT.
  target_compile_options(${name} PRIVATE -fno-semantic-interposition)
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(${name} PUBLIC prplatform PRIVATE Threads::Threads)
  target_link_options(${name} PRIVATE LINKER:--version-script=${exports})
  set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${exports})
endfunction()

# pr_check_plugin_room(TARGET SOURCES file... [MAY_INCLUDE folder...])
#
# Compiles the sources once more as an object library that sees platform/
# and the folders MAY_INCLUDE names only, so that an include from any other
# room fails the build. The objects go into no library.
function(pr_check_plugin_room target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;MAY_INCLUDE")
  list(TRANSFORM arg_SOURCES PREPEND ${PROJECT_SOURCE_DIR}/)
  list(TRANSFORM arg_MAY_INCLUDE PREPEND ${PROJECT_SOURCE_DIR}/)
  add_library(${target} OBJECT ${arg_SOURCES})
  target_include_directories(${target} PRIVATE ${arg_MAY_INCLUDE})
  target_compile_definitions(${target} PRIVATE PR_LOG_VERBOSE=$<BOOL:${PR_LOG_VERBOSE}>)
  target_link_libraries(${target} PRIVATE prplatform)
  # clang-tidy reads the shipped library's compile commands; these would
  # only repeat them.
  set_target_properties(${target} PROPERTIES EXPORT_COMPILE_COMMANDS OFF)
endfunction()

# pr_add_plugin_room_checks()
#
# The rooms' rules of ARCHITECTURE.md's table, checked on PR_PLUGIN_SOURCES
# room by room. The plugin libraries keep their one source list, as
# Android.bp has it.
function(pr_add_plugin_room_checks)
  set(elsewhere ${PR_PLUGIN_SOURCES})
  list(FILTER elsewhere EXCLUDE REGEX "^(plugin|session|decrypt|util)/")
  if(elsewhere)
    message(FATAL_ERROR "plugin sources in no room with rules: ${elsewhere}")
  endif()
  foreach(room IN ITEMS plugin session decrypt util)
    set(${room} ${PR_PLUGIN_SOURCES})
    list(FILTER ${room} INCLUDE REGEX "^${room}/")
  endforeach()
  # It defines the plugin class's byte helpers: the one file of util/ that
  # includes plugin/.
  set(byte_helpers util/ByteHelpers.cpp)
  list(REMOVE_ITEM util ${byte_helpers})

  pr_check_plugin_room(prplugin_room_plugin SOURCES ${plugin} MAY_INCLUDE util)
  pr_check_plugin_room(prplugin_room_session SOURCES ${session} MAY_INCLUDE plugin util)
  pr_check_plugin_room(prplugin_room_decrypt SOURCES ${decrypt} MAY_INCLUDE plugin util)
  pr_check_plugin_room(prplugin_room_util SOURCES ${util})
  pr_check_plugin_room(prplugin_room_util_byte_helpers SOURCES ${byte_helpers} MAY_INCLUDE plugin)
endfunction()
