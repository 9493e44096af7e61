# Runs at install time: writes the examples that name an installed program or folder with the
# prefix this install goes to (/usr for the Debian package, whatever `cmake --install --prefix`
# was given), so that a sysop can copy them as they are. The sources name a default install's
# /usr/local; only the paths of MIDNITE and of
# these documents are replaced (prodoor-handoff is the sysop's to place, in /usr/local/bin).
#   PREFIXED_SOURCES  the files, relative to PREFIXED_SOURCE_DIR
#   PREFIXED_DESTINATION  where they go, relative to the prefix unless absolute
#   PREFIXED_BINDIR, PREFIXED_DOCDIR  the install's bin and doc folders, as GNUInstallDirs has them
foreach(dir BINDIR DOCDIR)
  if(IS_ABSOLUTE "${PREFIXED_${dir}}")
    set(full_${dir} "${PREFIXED_${dir}}")
  else()
    set(full_${dir} "${CMAKE_INSTALL_PREFIX}/${PREFIXED_${dir}}")
  endif()
endforeach()
if(IS_ABSOLUTE "${PREFIXED_DESTINATION}")
  set(destination "$ENV{DESTDIR}${PREFIXED_DESTINATION}")
else()
  set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${PREFIXED_DESTINATION}")
endif()

foreach(name IN LISTS PREFIXED_SOURCES)
  file(READ "${PREFIXED_SOURCE_DIR}/${name}" text)
  string(REPLACE "/usr/local/bin/midnite" "${full_BINDIR}/midnite" text "${text}")
  string(REPLACE "/usr/local/share/doc/tandem/" "${full_DOCDIR}/" text "${text}")
  get_filename_component(base "${name}" NAME)
  set(target "${destination}/${base}")
  message(STATUS "Installing: ${target}")
  file(WRITE "${target}" "${text}")
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${target}")
endforeach()
