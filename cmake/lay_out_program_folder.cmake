# Lays out the program folder at CMAKE_INSTALL_PREFIX once the programs are in it. Run by
# `cmake --install`; OFFICE_DELIVERED_DB, OFFICE_VERSION_FILE and OFFICE_PROGRAMS come from the build.
# With OFFICE_LAYOUT_CHECK_ONLY it only checks OFFICE_GROUP.
#
# The office's machines run the programs from this folder over the network and write the database,
# the letters, the sheets and the backup copy in it, but must never change a program, settings.ini
# or the folder itself: those stay the administrator's (whoever installs), writable by no one else.
# data/, tmp/ and backup/ belong to the office's Unix group, named by the environment variable
# OFFICE_GROUP at install time (unset: the group the folders already have, for a new folder the
# installer's own): group-writable with the set-group-id bit, so that every file made in them
# belongs to that group, and closed to others.

set(dest "${CMAKE_INSTALL_PREFIX}")
set(group "$ENV{OFFICE_GROUP}")

function(office_run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "Laying out ${dest} failed: ${command}: ${err}")
  endif()
endfunction()

if(NOT group STREQUAL "")
  execute_process(COMMAND getent group "${group}" RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "There is no group '${group}' (OFFICE_GROUP): create it first, for example "
                        "with `groupadd ${group}`, and add the office's users to it.")
  endif()
endif()
# Run once before the programs are installed, to refuse a wrong group before anything changes.
if(OFFICE_LAYOUT_CHECK_ONLY)
  return()
endif()

file(MAKE_DIRECTORY "${dest}/data" "${dest}/tmp" "${dest}/backup")
if(NOT EXISTS "${dest}/data/qkssjk.mdb")
  file(COPY "${OFFICE_DELIVERED_DB}" DESTINATION "${dest}/data")
  message(STATUS "Delivered database: ${dest}/data/qkssjk.mdb")
else()
  message(STATUS "Kept existing database: ${dest}/data/qkssjk.mdb")
endif()
if(NOT EXISTS "${dest}/ver.txt")
  file(COPY "${OFFICE_VERSION_FILE}" DESTINATION "${dest}")
endif()

# The administrator's: readable and runnable by everyone who may use the folder, writable by the
# owner alone (settings.ini keeps whatever read access the administrator gave it).
office_run(chmod go-w,a+rX "${dest}")
foreach(name IN LISTS OFFICE_PROGRAMS ITEMS ver.txt)
  office_run(chmod go-w,a+rX "${dest}/${name}")
endforeach()
if(EXISTS "${dest}/settings.ini")
  office_run(chmod go-w "${dest}/settings.ini")
endif()

# The office's: the three folders and what an earlier installation left in them (links are not
# followed). Once the office has used the folder, its users own files there (the programs made them
# the group's); only root may change those, so an administrator's install changes only the
# administrator's own files and names the others that still lack the group's access.
execute_process(COMMAND id -u OUTPUT_VARIABLE installer OUTPUT_STRIP_TRAILING_WHITESPACE)
if(installer STREQUAL "0")
  set(own)
else()
  set(own -user "${installer}")
endif()
set(not_the_office)
foreach(sub data tmp backup)
  if(NOT group STREQUAL "")
    office_run(find "${dest}/${sub}" ${own} -exec chgrp -h -- "${group}" {} +)
  endif()
  office_run(find "${dest}/${sub}" ${own} ! -type l -exec chmod g+rwX {} +)
  office_run(chmod 2770 "${dest}/${sub}")
  if(NOT installer STREQUAL "0")
    set(other_group)
    if(NOT group STREQUAL "")
      set(other_group -o ! -group "${group}")
    endif()
    execute_process(COMMAND find "${dest}/${sub}" ! -user "${installer}" ! -type l
                            ( ! -perm -g=rw ${other_group} ) -print
                    OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    string(APPEND not_the_office "${found}\n")
  endif()
endforeach()
string(STRIP "${not_the_office}" not_the_office)
if(NOT not_the_office STREQUAL "")
  message(WARNING "These files belong to other users and lack the office group's read and write access; "
                  "only root can give it to them (install again as root):\n${not_the_office}")
endif()
if(group STREQUAL "")
  message(STATUS "Program folder laid out: data/, tmp/ and backup/ belong to their present group (set OFFICE_GROUP to name the office's)")
else()
  message(STATUS "Program folder laid out: data/, tmp/ and backup/ belong to the group ${group}")
endif()
