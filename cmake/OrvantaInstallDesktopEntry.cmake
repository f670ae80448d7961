# Run by `cmake --install`: installs resources/orvanta.desktop into
# share/applications with its Exec= naming the installed program, quoted as
# desktop entries want when the path needs it (as DesktopEntry does at launch).
# Set by the caller: ORVANTA_DESKTOP_ENTRY (the source), ORVANTA_DESKTOP_ENTRY_OUT
# (where the edited copy is written first), ORVANTA_INSTALL_BINDIR, ORVANTA_INSTALL_DATADIR.
if(IS_ABSOLUTE "${ORVANTA_INSTALL_BINDIR}")
  set(program "${ORVANTA_INSTALL_BINDIR}/Orvanta")
else()
  set(program "${CMAKE_INSTALL_PREFIX}/${ORVANTA_INSTALL_BINDIR}/Orvanta")
endif()
if(program MATCHES "[ \t\n\"'\\><~|&;$*?#()`=%]")
  string(REPLACE "\\" "\\\\\\\\" program "${program}")
  string(REPLACE "\"" "\\\\\"" program "${program}")
  string(REPLACE "`" "\\\\`" program "${program}")
  string(REPLACE "$" "\\\\$" program "${program}")
  string(REPLACE "%" "%%" program "${program}")
  set(program "\"${program}\"")
endif()
# Read whole: the entry's lists hold semicolons, which CMake's lists split on.
file(READ "${ORVANTA_DESKTOP_ENTRY}" text)
string(REGEX MATCH "\nExec=[^\n]*" exec_line "${text}")
if(NOT exec_line)
  message(FATAL_ERROR "No Exec= line in ${ORVANTA_DESKTOP_ENTRY}")
endif()
string(REPLACE "${exec_line}" "\nExec=${program} %u" text "${text}")
get_filename_component(out_dir "${ORVANTA_DESKTOP_ENTRY_OUT}" DIRECTORY)
file(MAKE_DIRECTORY "${out_dir}")
file(WRITE "${ORVANTA_DESKTOP_ENTRY_OUT}" "${text}")
if(IS_ABSOLUTE "${ORVANTA_INSTALL_DATADIR}")
  set(destination "${ORVANTA_INSTALL_DATADIR}/applications")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${ORVANTA_INSTALL_DATADIR}/applications")
endif()
file(INSTALL DESTINATION "${destination}" TYPE FILE FILES "${ORVANTA_DESKTOP_ENTRY_OUT}")
