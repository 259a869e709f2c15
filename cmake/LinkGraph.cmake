# Writes one line per target of the project: its name, the folder that defines it
# (relative to the source tree) and the libraries it links directly, as
#   name|folder|lib1;lib2;...
# tests/check_layers.cmake reads the file and checks the layers on it.

function(_siope_collect_targets dir out)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _siope_collect_targets("${sub}" more)
    list(APPEND targets ${more})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

function(siope_write_link_graph file)
  _siope_collect_targets("${PROJECT_SOURCE_DIR}" targets)
  set(text "")
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${dir}")
    get_target_property(libs ${t} LINK_LIBRARIES)
    if(NOT libs)
      set(libs "")
    endif()
    # Generator expressions (such as $<LINK_ONLY:x>) name their target inside.
    string(REGEX REPLACE "\\$<[A-Z_]+:([^>]*)>" "\\1" libs "${libs}")
    string(APPEND text "${t}|${rel}|${libs}\n")
  endforeach()
  file(GENERATE OUTPUT "${file}" CONTENT "${text}")
endfunction()
