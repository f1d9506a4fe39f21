# Checks that the .ts files hold every text of the sources, each translated,
# and nothing else: lupdate runs into copies of them, which must come out
# byte for byte as they went in, with no text unfinished, obsolete or
# vanished.
#   cmake -DLUPDATE=<lupdate> -DSOURCE_DIR=<sources> -DWORK_DIR=<scratch folder> -P check.cmake
include(${CMAKE_CURRENT_LIST_DIR}/sets.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(faults)
foreach(translation ${MAPVIEW_TRANSLATIONS})
  set(name ${translation}.ts)
  set(kept ${CMAKE_CURRENT_LIST_DIR}/${name})
  set(copy ${WORK_DIR}/${name})
  file(COPY_FILE ${kept} ${copy})
  execute_process(
    COMMAND ${LUPDATE} ${MAPVIEW_LUPDATE_OPTIONS}
            ${MAPVIEW_TRANSLATION_LANGUAGES_${translation}}
            ${MAPVIEW_TRANSLATION_SOURCES_${translation}} -ts ${copy}
    WORKING_DIRECTORY ${SOURCE_DIR}
    RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    list(APPEND faults "${name}: lupdate failed (${status}): ${warnings}")
    continue()
  endif()
  # A tr() lupdate cannot place files its text under another context than
  # the one the program asks for at run time: found, but never shown.
  if(warnings MATCHES "Qualifying with unknown|lacks Q_OBJECT")
    list(APPEND faults "${name}: lupdate cannot tell the context of a text:\n${warnings}")
  endif()
  file(READ ${copy} updated)
  string(REGEX MATCHALL "<source>[^<]*</source>[ \n]*<translation type=\"(unfinished|obsolete|vanished)\""
         stale "${updated}")
  string(REGEX MATCHALL "type=\"(unfinished|obsolete|vanished)\"" marks "${updated}")
  list(LENGTH marks count)
  if(count GREATER 0)
    string(REPLACE ";" "\n" stale "${stale}")
    list(APPEND faults "${name}: ${count} texts new or gone in the sources, or untranslated:\n${stale}")
  else()
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${kept} ${copy} RESULT_VARIABLE differs)
    if(NOT differs EQUAL 0)
      list(APPEND faults "${name}: lupdate changes it (a text moved to another context or file?)")
    endif()
  endif()
endforeach()
if(faults)
  string(REPLACE ";" "\n" faults "${faults}")
  message(FATAL_ERROR "${faults}\nUpdate with `cmake --build <build> --target update_translations`, "
                      "translate what is marked unfinished and remove what is obsolete or vanished.")
endif()
