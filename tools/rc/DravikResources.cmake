# dravik_resources(<target> NAMESPACE <name> [DESIGNS <files>...] [STRINGS <file>] [VARIABLES <file>]
#                  [ROUTINES <file>] [RESOURCES <file>] [RESOURCE_FILES <files>...] [FLOW <files>...])
#
# Runs the resource compiler at build time over a program's resource sources and adds the generated
# <name>_resources.cpp and <name>_resources.h to <target>. The flow's C++ sources are read for their
# assign("...") and test("...") texts; they include the header, whose assign() and test() refuse to
# compile a text that was not assembled. RESOURCE_FILES lists the pictures and dialog sources that the
# RESOURCES source names, so a change to one of them compiles the resources again. Include this file
# from any folder that builds a program.
function(dravik_resources target)
  cmake_parse_arguments(R "" "NAMESPACE;STRINGS;VARIABLES;ROUTINES;RESOURCES" "DESIGNS;FLOW;RESOURCE_FILES" ${ARGN})
  set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/${R_NAMESPACE}_resources)
  set(source ${out_dir}/${R_NAMESPACE}_resources.cpp)
  set(header ${out_dir}/${R_NAMESPACE}_resources.h)
  set(args --namespace ${R_NAMESPACE} --out-source ${source} --out-header ${header})
  set(inputs)
  foreach(option STRINGS VARIABLES ROUTINES RESOURCES)
    if(R_${option})
      string(TOLOWER ${option} name)
      list(APPEND args --${name} ${R_${option}})
      list(APPEND inputs ${R_${option}})
    endif()
  endforeach()
  if(R_DESIGNS)
    list(APPEND args --designs ${R_DESIGNS})
    list(APPEND inputs ${R_DESIGNS})
  endif()
  list(APPEND inputs ${R_RESOURCE_FILES})
  if(R_FLOW)
    list(APPEND args --flow ${R_FLOW})
    list(APPEND inputs ${R_FLOW})
  endif()
  add_custom_command(
    OUTPUT ${source} ${header}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND dravik_rc ${args}
    COMMAND ${CMAKE_COMMAND} -E touch_nocreate ${source} ${header}
    DEPENDS dravik_rc ${inputs}
    COMMENT "Compiling the resources of ${R_NAMESPACE}"
    VERBATIM)
  target_sources(${target} PRIVATE ${source} ${header})
  target_include_directories(${target} PRIVATE ${out_dir})
endfunction()
