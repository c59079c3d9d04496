# The Windows program's resources through windres: the icon, made from the SVG at build time
# (16 to 256 pixels), the version and the manifest. fm77av_add_windows_resources(target).
find_program(RSVG_CONVERT rsvg-convert REQUIRED)
find_program(ICOTOOL icotool REQUIRED)

function(fm77av_add_windows_resources target)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/resources)
  set(svg ${PROJECT_SOURCE_DIR}/packaging/fm77av-keyboard.svg)
  set(icon ${dir}/fm77av-keyboard.ico)
  set(pngs)
  set(commands)
  foreach(size 16 24 32 48 64 128 256)
    list(APPEND pngs ${dir}/icon-${size}.png)
    list(APPEND commands COMMAND ${RSVG_CONVERT} -w ${size} -h ${size} -o ${dir}/icon-${size}.png ${svg})
  endforeach()
  # The 256-pixel one is kept as PNG inside the .ico, as Windows expects of that size.
  list(REMOVE_ITEM pngs ${dir}/icon-256.png)
  add_custom_command(OUTPUT ${icon}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    ${commands}
    COMMAND ${ICOTOOL} -c -o ${icon} ${pngs} -r ${dir}/icon-256.png
    DEPENDS ${svg} VERBATIM)

  set(FM77AV_VERSION_COMMAS "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(FM77AV_VERSION_QUAD "${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}.0")
  set(FM77AV_ICON ${icon})
  set(FM77AV_MANIFEST ${dir}/fm77av-keyboard.manifest)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/fm77av-keyboard.manifest
    ${FM77AV_MANIFEST} @ONLY)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/fm77av-keyboard.rc.in
    ${dir}/fm77av-keyboard.rc @ONLY)
  # windres by hand: the project's compile options are for C++ alone.
  set(object ${dir}/fm77av-keyboard-resources.o)
  add_custom_command(OUTPUT ${object}
    COMMAND ${CMAKE_RC_COMPILER} -O coff -i ${dir}/fm77av-keyboard.rc -o ${object}
    DEPENDS ${dir}/fm77av-keyboard.rc ${icon} ${FM77AV_MANIFEST} VERBATIM)
  set_source_files_properties(${object} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${object})
endfunction()
