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

# Fonts of the window: Noto Sans from Debian's fonts-noto-core (the symbol and math faces fill the
# glyphs Noto Sans lacks) and the solid icon font that scripts/install-deps.sh takes from npm.
set(AEROVANT_NOTO_DIR /usr/share/fonts/truetype/noto)
set(AEROVANT_ICON_FONT
    ${AEROVANT_ROOT}/third_party_cache/fontawesome/node_modules/@fortawesome/fontawesome-free/webfonts/fa-solid-900.ttf)
set(font_outputs)
foreach(font NotoSans-Regular NotoSans-Bold NotoSans-Italic NotoSansSymbols-Regular NotoSansSymbols2-Regular
             NotoSansMath-Regular)
  set(output ${AEROVANT_WORKING_ROOT}/assets/fonts/${font}.ttf)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${AEROVANT_NOTO_DIR}/${font}.ttf ${output}
    DEPENDS ${AEROVANT_NOTO_DIR}/${font}.ttf
    COMMENT "Copying ${font}.ttf into the working root")
  list(APPEND font_outputs ${output})
endforeach()
if(EXISTS ${AEROVANT_ICON_FONT})
  set(output ${AEROVANT_WORKING_ROOT}/assets/fonts/fa-solid.otf)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E copy_if_different ${AEROVANT_ICON_FONT} ${output}
    DEPENDS ${AEROVANT_ICON_FONT}
    COMMENT "Copying the icon font into the working root")
  list(APPEND font_outputs ${output})
else()
  message(WARNING "Icon font missing (${AEROVANT_ICON_FONT}); run scripts/install-deps.sh. The window shows no icons.")
endif()
add_custom_target(working_root_fonts DEPENDS ${font_outputs})
add_dependencies(working_root working_root_fonts)
