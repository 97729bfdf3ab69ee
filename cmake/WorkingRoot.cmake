# The build's working root (build/root): what the program reads below its root, made by the build.
# The repository's configuration is copied; fonts and generated assets are added to the target
# `working_root` by the areas that need them (add_dependencies(working_root ...)).
set(AEROVANT_WORKING_ROOT ${CMAKE_BINARY_DIR}/root)
add_custom_command(
  OUTPUT ${AEROVANT_WORKING_ROOT}/resources/config.json
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${AEROVANT_ROOT}/resources/config.json
          ${AEROVANT_WORKING_ROOT}/resources/config.json
  DEPENDS ${AEROVANT_ROOT}/resources/config.json
  COMMENT "Copying the default configuration into the working root")
add_custom_target(working_root ALL DEPENDS ${AEROVANT_WORKING_ROOT}/resources/config.json)
