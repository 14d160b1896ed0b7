# Installs the built tree into a scratch prefix, runs the installed audit, which must find the
# installed scene by itself, then configures, builds and runs the outside consumer in
# tests/install_consumer against it.
file(REMOVE_RECURSE "${WORK}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${WORK}/prefix"
                RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()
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
