# Installs the built tree into a scratch prefix and moves it, as a user may move an installed
# tree, then runs the installed programs, which must find the installed scene by themselves, then
# configures, builds and runs the outside consumer in tests/install_consumer against it.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/staged"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
file(RENAME "${WORK}/staged" "${WORK}/prefix")
execute_process(COMMAND "${WORK}/prefix/bin/text-export-audit" --quiet --jobs 1 --top 1
                RESULT_VARIABLE rc OUTPUT_VARIABLE audit_output ERROR_VARIABLE audit_error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the installed audit failed (${rc}): ${audit_error}")
endif()
string(FIND "${audit_output}" "${WORK}/prefix/share/text-export-spike/drawlist_world.json operation "
       scene_named)
if(scene_named EQUAL -1)
  message(FATAL_ERROR "the installed audit did not read the installed scene:\n${audit_output}")
endif()
# debug_row prints no path, so it is given an installed scene it must refuse by name.
set(installed_scene "${WORK}/prefix/share/text-export-spike/drawlist_world.json")
file(WRITE "${installed_scene}" "[")
execute_process(COMMAND "${WORK}/prefix/bin/debug_row"
                RESULT_VARIABLE rc OUTPUT_VARIABLE debug_row_output ERROR_VARIABLE debug_row_error)
string(FIND "${debug_row_error}" "${installed_scene}: " scene_named)
if(rc EQUAL 0 OR scene_named EQUAL -1)
  message(FATAL_ERROR "the installed debug_row did not read the installed scene (${rc}):\n"
                      "${debug_row_output}${debug_row_error}")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -S "${SOURCE}" -B "${WORK}/build" -G Ninja
                        "-DCMAKE_PREFIX_PATH=${WORK}/prefix" "-DCMAKE_CXX_COMPILER=${CXX}"
                        "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "configuring the consumer failed")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" --build "${WORK}/build" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "building the consumer failed")
endif()
execute_process(COMMAND "${WORK}/build/consumer" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the consumer failed")
endif()
file(REMOVE_RECURSE "${WORK}")
