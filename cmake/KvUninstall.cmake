# `make uninstall`: removes what `make install` lays out, as the install
# rules of the build folder say, whatever manifest an earlier install left:
#   cmake -DKV_BUILD=<build folder> -DKV_PREFIX=<prefix> -P cmake/KvUninstall.cmake
# with DESTDIR in the environment as for the install. The rules install into
# a scratch folder first; each file found there is removed from
# $DESTDIR<prefix>, then the program's own folders (named kestrovin) when
# they are left empty. Folders shared with other programs stay.
if(NOT KV_BUILD OR NOT KV_PREFIX)
  message(FATAL_ERROR "usage: cmake -DKV_BUILD=<build folder> -DKV_PREFIX=<prefix> -P KvUninstall.cmake")
endif()
set(destdir "$ENV{DESTDIR}")
set(scratch ${KV_BUILD}/uninstall-scratch)
file(REMOVE_RECURSE ${scratch})
set(ENV{DESTDIR} ${scratch})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${KV_BUILD} --prefix ${KV_PREFIX}
                OUTPUT_QUIET RESULT_VARIABLE status)
set(ENV{DESTDIR} "${destdir}")
if(NOT status EQUAL 0)
  file(REMOVE_RECURSE ${scratch})
  message(FATAL_ERROR "cannot list what the install lays out (is ${KV_BUILD} built?)")
endif()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${scratch} ${scratch}/*)
file(GLOB_RECURSE folders LIST_DIRECTORIES true RELATIVE ${scratch} ${scratch}/*)
file(REMOVE_RECURSE ${scratch})
foreach(f IN LISTS installed)
  if(EXISTS "${destdir}/${f}" OR IS_SYMLINK "${destdir}/${f}")
    message(STATUS "Removing: ${destdir}/${f}")
    file(REMOVE "${destdir}/${f}")
  endif()
endforeach()
# Deepest first.
list(SORT folders ORDER DESCENDING)
foreach(d IN LISTS folders)
  get_filename_component(name ${d} NAME)
  if(name STREQUAL "kestrovin" AND IS_DIRECTORY "${destdir}/${d}")
    file(GLOB left "${destdir}/${d}/*" "${destdir}/${d}/.*")
    if(NOT left)
      message(STATUS "Removing: ${destdir}/${d}/")
      file(REMOVE_RECURSE "${destdir}/${d}")
    endif()
  endif()
endforeach()
