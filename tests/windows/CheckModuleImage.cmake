cmake_minimum_required(VERSION 3.25)
# The Windows module as `objdump -p` reads it: it imports only Windows' own
# DLLs and exports exactly GetPluginFactory, InitDll and ExitDll.
#   cmake -DOBJDUMP=<x86_64-w64-mingw32-objdump> -DMODULE=<dll> -P CheckModuleImage.cmake
execute_process(COMMAND ${OBJDUMP} -p ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "objdump -p ${MODULE} failed")
endif()

# Windows' own libraries, the ones every installation has.
set(system_dlls KERNEL32.dll USER32.dll GDI32.dll msvcrt.dll ADVAPI32.dll SHELL32.dll OLE32.dll
  MSIMG32.dll UxTheme.dll dwmapi.dll IMM32.dll COMCTL32.dll)
string(TOLOWER "${system_dlls}" system_dlls)
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${dump}")
if(NOT imports)
  message(FATAL_ERROR "no imports found in ${MODULE}")
endif()
foreach(line IN LISTS imports)
  string(REGEX REPLACE "DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  string(TOLOWER "${name}" lower)
  if(NOT lower IN_LIST system_dlls)
    message(FATAL_ERROR "${MODULE} imports ${name}, which is not a Windows system DLL")
  endif()
  message(STATUS "imports ${name}")
endforeach()

# The name table: "[ n] name" lines after "[Ordinal/Name Pointer] Table".
string(FIND "${dump}" "[Ordinal/Name Pointer] Table" at)
if(at EQUAL -1)
  message(FATAL_ERROR "no export name table in ${MODULE}")
endif()
string(SUBSTRING "${dump}" ${at} -1 table)
# Up to the blank line that ends it; the "[ n] " prefixes go before the text
# becomes a list (brackets would bind list elements together).
string(FIND "${table}" "\n\n" end)
string(SUBSTRING "${table}" 0 ${end} table)
string(FIND "${table}" "\n" first)
math(EXPR first "${first} + 1")
string(SUBSTRING "${table}" ${first} -1 table)
string(REGEX REPLACE "\t\\[ *[0-9]+\\] " "" table "${table}")
string(REPLACE "\n" ";" exports "${table}")
list(SORT exports)
if(NOT exports STREQUAL "ExitDll;GetPluginFactory;InitDll")
  message(FATAL_ERROR "${MODULE} exports [${exports}], not exactly ExitDll, GetPluginFactory, InitDll")
endif()
message(STATUS "exports ${exports}")
