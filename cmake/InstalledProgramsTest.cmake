# Checks an installed tree's programs, from `cmake --install --strip` or an unpacked Debian
# package: PREFIX is the tree's prefix (its bin/ and share/). The programs must be stripped, find
# the installed scene by themselves, and have their documentation and the font's licence beside
# them. It ends by giving debug_row a broken scene, so the tree's scene is spoiled afterwards.
# Run as a script (cmake -D PREFIX=... -P) or included by another with PREFIX set.
set(programs text-export-audit debug_row)
file(GLOB installed_in_bin RELATIVE "${PREFIX}/bin" "${PREFIX}/bin/*")
list(SORT installed_in_bin)
if(NOT installed_in_bin STREQUAL "debug_row;text-export-audit")
  message(FATAL_ERROR "bin/ holds more or less than the two programs: ${installed_in_bin}")
endif()
foreach(document README.md docs/audit.md Roboto-LICENSE.txt)
  if(NOT EXISTS "${PREFIX}/share/doc/text-export-spike/${document}")
    message(FATAL_ERROR "share/doc/text-export-spike/${document} is not installed")
  endif()
endforeach()
if(NOT EXISTS "${PREFIX}/share/man/man1/text-export-audit.1")
  message(FATAL_ERROR "share/man/man1/text-export-audit.1 is not installed")
endif()
find_program(READELF readelf REQUIRED)
foreach(program IN LISTS programs)
  execute_process(COMMAND "${READELF}" --section-headers --wide "${PREFIX}/bin/${program}"
                  RESULT_VARIABLE rc OUTPUT_VARIABLE sections)
  if(NOT rc EQUAL 0 OR sections MATCHES "[. ]symtab ")
    message(FATAL_ERROR "bin/${program} is not a stripped program")
  endif()
endforeach()

set(installed_scene "${PREFIX}/share/text-export-spike/drawlist_world.json")
execute_process(COMMAND "${PREFIX}/bin/text-export-audit" --quiet --jobs 1 --top 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE audit_output ERROR_VARIABLE audit_error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed audit failed (${rc}): ${audit_error}")
endif()
string(FIND "${audit_output}" "${installed_scene} operation " scene_named)
if(scene_named EQUAL -1)
  message(FATAL_ERROR "the installed audit did not read the installed scene:\n${audit_output}")
endif()
# debug_row prints no path, so it is given an installed scene it must refuse by name.
file(WRITE "${installed_scene}" "[")
execute_process(COMMAND "${PREFIX}/bin/debug_row"
                RESULT_VARIABLE rc OUTPUT_VARIABLE debug_row_output ERROR_VARIABLE debug_row_error)
string(FIND "${debug_row_error}" "${installed_scene}: " scene_named)
if(rc EQUAL 0 OR scene_named EQUAL -1)
  message(FATAL_ERROR "the installed debug_row did not read the installed scene (${rc}):\n"
                      "${debug_row_output}${debug_row_error}")
endif()
