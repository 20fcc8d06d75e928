# Creates a Firebird database file from an SQL script with isql-fb (embedded engine):
#   cmake -DISQL=... -DSCRIPT=x.sql [-DMORE=y.sql,z.sql] [-DTABLE=NAME] -DOUTPUT=dir/X.fdb -DLOCK=dir -P BuildDatabase.cmake
# MORE names scripts (separated by commas) run after SCRIPT, in that order; %TABLE% in them
# stands for TABLE (the client table).
# The file is built beside its target under a temporary name and moved into place only when
# the whole script succeeded, so a failed build never leaves a half-made database.

foreach(v ISQL SCRIPT OUTPUT LOCK)
  if(NOT DEFINED ${v})
    message(FATAL_ERROR "BuildDatabase.cmake: ${v} is not set")
  endif()
endforeach()

get_filename_component(_dir "${OUTPUT}" DIRECTORY)
get_filename_component(_name "${OUTPUT}" NAME_WE)
file(MAKE_DIRECTORY "${_dir}" "${LOCK}")
set(_tmp "${_dir}/${_name}.building.fdb")
set(_sql "${_dir}/${_name}.building.sql")
file(REMOVE "${_tmp}" "${_sql}")

file(READ "${SCRIPT}" _body)
if(DEFINED MORE AND NOT MORE STREQUAL "")
  string(REPLACE "," ";" _scripts "${MORE}")
  foreach(_script ${_scripts})
    file(READ "${_script}" _more)
    if(DEFINED TABLE)
      string(REPLACE "%TABLE%" "${TABLE}" _more "${_more}")
    endif()
    string(APPEND _body "\n${_more}")
  endforeach()
endif()
file(WRITE "${_sql}"
  "SET SQL DIALECT 3;\n"
  "CREATE DATABASE '${_tmp}' USER 'SYSDBA' PAGE_SIZE 8192 DEFAULT CHARACTER SET UTF8;\n"
  "${_body}\n")

set(ENV{FIREBIRD_LOCK} "${LOCK}")
execute_process(COMMAND "${ISQL}" -q -b -i "${_sql}"
  RESULT_VARIABLE _rc OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
file(REMOVE "${_sql}")
if(NOT _rc EQUAL 0)
  file(REMOVE "${_tmp}")
  message(FATAL_ERROR "Building ${OUTPUT} from ${SCRIPT} failed (${_rc}):\n${_out}${_err}")
endif()
# A template every user of an installed copy reads (and copies on the first run).
file(CHMOD "${_tmp}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${_tmp}" "${OUTPUT}")
