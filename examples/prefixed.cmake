# Runs at install time: writes the files that name an installed program or folder with the
# prefix this install goes to (/usr for the Debian package, whatever `cmake --install --prefix`
# was given), so that a sysop can use them as they are. The sources name a default install's
# /usr/local and the package's /etc/tandem; only the paths of MIDNITE, of these documents and of
# the settings file are replaced (prodoor-handoff is the sysop's to place, in /usr/local/bin).
#   PREFIXED_SOURCES  the files, relative to PREFIXED_SOURCE_DIR
#   PREFIXED_DESTINATION  where they go: relative to the prefix unless absolute, and below the
#                         folder of settings when it begins with SYSCONFDIR/
#   PREFIXED_BINDIR, PREFIXED_DOCDIR  the install's bin and doc folders, as GNUInstallDirs has them
foreach(dir BINDIR DOCDIR)
  if(IS_ABSOLUTE "${PREFIXED_${dir}}")
    set(full_${dir} "${PREFIXED_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${PREFIXED_${dir}}")
  endif()
endforeach()
# Settings belong in /etc for a system install, as GNUInstallDirs has it, and below the prefix
# for any other, so that an install into a folder of its own never writes the host's /etc. The
# prefix is the one of this install, which `cmake --install --prefix` may have changed since the
# build was configured.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" OR CMAKE_INSTALL_PREFIX STREQUAL "/")
  set(full_SYSCONFDIR "/etc")
else()
  set(full_SYSCONFDIR "${CMAKE_INSTALL_PREFIX}/etc")
endif()
if(PREFIXED_DESTINATION MATCHES "^SYSCONFDIR/(.*)$")
  set(destination "$ENV{DESTDIR}${full_SYSCONFDIR}/${CMAKE_MATCH_1}")
elseif(IS_ABSOLUTE "${PREFIXED_DESTINATION}")
  set(destination "$ENV{DESTDIR}${PREFIXED_DESTINATION}")
else()
  set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PREFIXED_DESTINATION}")
endif()

# What only a checkout of the sources can use (the build's commands, the sample drive) stands
# between these two lines, each with the line end after it and one empty line more, and is left
# out of the installed copy, which is the sysop's.
set(sources_opening "<!-- from the sources")
set(sources_closing "<!-- /from the sources -->\n")

foreach(name IN LISTS PREFIXED_SOURCES)
  file(READ "${PREFIXED_SOURCE_DIR}/${name}" text)
  string(FIND "${text}" "${sources_opening}" opening)
  while(NOT opening EQUAL -1)
    string(SUBSTRING "${text}" ${opening} -1 rest)
    string(FIND "${rest}" "${sources_closing}" closing)
    if(closing EQUAL -1)
      message(FATAL_ERROR "${name}: \"${sources_opening}\" without its closing line")
    endif()
    string(LENGTH "${sources_closing}" closing_length)
    math(EXPR after "${closing} + ${closing_length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)
    string(REGEX REPLACE "^\n" "" rest "${rest}")
    string(SUBSTRING "${text}" 0 ${opening} text)
    string(APPEND text "${rest}")
    string(FIND "${text}" "${sources_opening}" opening)
  endwhile()
  string(REPLACE "/usr/local/bin/midnite" "${full_BINDIR}/midnite" text "${text}")
  string(REPLACE "/usr/local/share/doc/tandem/" "${full_DOCDIR}/" text "${text}")
  string(REPLACE "/etc/tandem/" "${full_SYSCONFDIR}/tandem/" text "${text}")
  get_filename_component(base "${name}" NAME)
  set(target "${destination}/${base}")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
