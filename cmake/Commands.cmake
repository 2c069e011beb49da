# The code generated from the command manifests (src/<feature>/commands.json) by
# scripts/commands.py, into ${CMAKE_BINARY_DIR}/generated: made anew whenever a manifest, the
# types they name or the generator changes, so it can never be out of date.
find_package(Python3 REQUIRED COMPONENTS Interpreter)

set(TANSEL_GENERATED "${CMAKE_BINARY_DIR}/generated")
set(TANSEL_COMMANDS_SCRIPT "${CMAKE_SOURCE_DIR}/scripts/commands.py")
file(GLOB TANSEL_COMMAND_MANIFESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/src/*/commands.json")
set(TANSEL_COMMAND_INPUTS ${TANSEL_COMMAND_MANIFESTS} "${CMAKE_SOURCE_DIR}/src/app/command_types.json"
    "${TANSEL_COMMANDS_SCRIPT}")

# tansel_generated_commands(<cpp-app|cpp-shell> <outputs...>): the rule that writes the outputs.
function(tansel_generated_commands mode)
  add_custom_command(
    OUTPUT ${ARGN}
    COMMAND Python3::Interpreter "${TANSEL_COMMANDS_SCRIPT}" ${mode} "${TANSEL_GENERATED}"
    DEPENDS ${TANSEL_COMMAND_INPUTS}
    COMMENT "Generating the command bindings (${mode})"
    VERBATIM)
endfunction()
