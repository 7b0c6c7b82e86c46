# Who the module is, written once. From these values come:
#   - <build>/generated/identity/SpectrineIdentity.h (target spectrine_identity),
#     read by the factory's registration, the configuration record, the
#     editor's footer and spectrine-render --version;
#   - Contents/Resources/moduleinfo.json of every bundle, through
#     spectrine_add_moduleinfo().
# The version is the project's (project() in the top-level CMakeLists.txt).

set(SPECTRINE_ID_NAME "Spectrine")
set(SPECTRINE_ID_VENDOR "Maplewick")
set(SPECTRINE_ID_URL "https://spectrine.example.org")
set(SPECTRINE_ID_EMAIL "contact@spectrine.example.org")
# Four ASCII letters each; the class id's last two words.
set(SPECTRINE_ID_MANUFACTURER_CODE "Mpwk")
set(SPECTRINE_ID_PLUGIN_CODE "Spcn")
# The class id's first two words.
set(SPECTRINE_ID_CLASS_PREFIX F2AEE70D 00DE4F4E)
set(SPECTRINE_ID_CATEGORY "Audio Module Class")
set(SPECTRINE_ID_SUBCATEGORIES "Fx")
set(SPECTRINE_ID_CLASS_VENDOR "")
set(SPECTRINE_ID_SDK_VERSION "VST 3.7.2")
# Factory flags: 16 = every text of the class is available in UTF-16.
set(SPECTRINE_ID_FACTORY_FLAGS 16)
# Class flags: 2 = simple mode supported.
set(SPECTRINE_ID_CLASS_FLAGS 2)
# Instances per process: no limit.
set(SPECTRINE_ID_CARDINALITY 2147483647)

foreach(code SPECTRINE_ID_MANUFACTURER_CODE SPECTRINE_ID_PLUGIN_CODE)
  string(LENGTH "${${code}}" length)
  if(NOT length EQUAL 4)
    message(FATAL_ERROR "${code} must be four ASCII letters")
  endif()
endforeach()

# The class id as four words and as the 32 hex digits the module info file uses.
string(HEX "${SPECTRINE_ID_MANUFACTURER_CODE}" manufacturer_hex)
string(HEX "${SPECTRINE_ID_PLUGIN_CODE}" plugin_hex)
list(GET SPECTRINE_ID_CLASS_PREFIX 0 word0)
list(GET SPECTRINE_ID_CLASS_PREFIX 1 word1)
string(TOUPPER "${word0}${word1}${manufacturer_hex}${plugin_hex}" SPECTRINE_ID_CLASS_ID_HEX)
string(TOUPPER "${manufacturer_hex}" manufacturer_hex)
string(TOUPPER "${plugin_hex}" plugin_hex)
set(SPECTRINE_ID_CLASS_ID_WORDS "0x${word0}u, 0x${word1}u, 0x${manufacturer_hex}u, 0x${plugin_hex}u")
unset(manufacturer_hex)
unset(plugin_hex)
unset(word0)
unset(word1)

# The "|"-separated sub-categories as a JSON array.
string(REPLACE "|" "\", \"" SPECTRINE_ID_SUBCATEGORIES_JSON "\"${SPECTRINE_ID_SUBCATEGORIES}\"")
# The factory flags as the module info file's booleans.
math(EXPR discardable "${SPECTRINE_ID_FACTORY_FLAGS} & 1")
math(EXPR non_discardable "${SPECTRINE_ID_FACTORY_FLAGS} & 8")
math(EXPR unicode "${SPECTRINE_ID_FACTORY_FLAGS} & 16")
foreach(flag discardable non_discardable unicode)
  if(${flag})
    set(SPECTRINE_ID_FLAG_${flag} true)
  else()
    set(SPECTRINE_ID_FLAG_${flag} false)
  endif()
  unset(${flag})
endforeach()

set(spectrine_identity_dir ${PROJECT_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/SpectrineIdentity.h.in
  ${spectrine_identity_dir}/identity/SpectrineIdentity.h @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moduleinfo.json.in
  ${PROJECT_BINARY_DIR}/generated/moduleinfo.json @ONLY)
add_library(spectrine_identity INTERFACE)
target_include_directories(spectrine_identity INTERFACE ${spectrine_identity_dir})

# spectrine_add_moduleinfo(<module target> <bundle Contents folder>): every
# build of <module target> leaves Resources/moduleinfo.json in that folder,
# the file hosts read to list the module's classes without loading it.
function(spectrine_add_moduleinfo target contents_dir)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -E make_directory ${contents_dir}/Resources
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${PROJECT_BINARY_DIR}/generated/moduleinfo.json
            ${contents_dir}/Resources/moduleinfo.json
    VERBATIM)
endfunction()
