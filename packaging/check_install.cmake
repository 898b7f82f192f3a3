# Installs a build into an empty folder with DESTDIR and the prefix /usr, then
# checks that exactly the expected files land there: the command and the
# program it starts (which must run and print its version), the desktop entry, the icons at their pixel
# sizes, the metainfo and the manual page.
# cmake -DBUILD_DIR=... -DDESTDIR=... -DBINDIR=bin -DPROGRAM_FOLDER=libexec/ketmo -DDATADIR=share -DMANDIR=share/man
#       -DMAN_PAGE_NAME=ketmo.1.gz -DDESKTOP_ENTRY=... -DMETAINFO=... -DICON_SIZES=16,32
#       "-DVERSION_LINE=Ketmo ver.1.09" -P check_install.cmake
cmake_minimum_required(VERSION 3.25)

set(prefix /usr)
set(root "${DESTDIR}${prefix}")
file(REMOVE_RECURSE "${DESTDIR}")
file(MAKE_DIRECTORY "${DESTDIR}")

set(ENV{DESTDIR} "${DESTDIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}"
                OUTPUT_VARIABLE install_output ERROR_VARIABLE install_output RESULT_VARIABLE status)
unset(ENV{DESTDIR})
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${status}):\n${install_output}")
endif()

set(failures)

# Exactly these files, nothing more.
string(REPLACE "," ";" icon_sizes "${ICON_SIZES}")
set(expected
    "${BINDIR}/ketmo"
    "${PROGRAM_FOLDER}/ketmo-program"
    "${DATADIR}/applications/ketmo.desktop"
    "${DATADIR}/thumbnailers/ketmo.thumbnailer"
    "${DATADIR}/metainfo/io.github.ketmo.Ketmo.metainfo.xml"
    "${DATADIR}/mime/packages/ketmo.xml"
    "${MANDIR}/man1/${MAN_PAGE_NAME}")
foreach(size IN LISTS icon_sizes)
  list(APPEND expected "${DATADIR}/icons/hicolor/${size}x${size}/apps/ketmo.png")
endforeach()
file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE "${root}" "${DESTDIR}/*")
foreach(file IN LISTS expected)
  if(NOT file IN_LIST installed)
    list(APPEND failures "missing: ${prefix}/${file}")
  endif()
endforeach()
foreach(file IN LISTS installed)
  if(NOT file IN_LIST expected)
    list(APPEND failures "not expected: ${file}")
  endif()
endforeach()

# The program runs from where it was installed.
set(program "${root}/${BINDIR}/ketmo")
if(EXISTS "${program}")
  execute_process(COMMAND "${program}" --version OUTPUT_VARIABLE version ERROR_VARIABLE version_errors
                  RESULT_VARIABLE status OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT version STREQUAL VERSION_LINE)
    list(APPEND failures "installed ketmo --version gave '${version}' (status ${status}, '${version_errors}'), not '${VERSION_LINE}'")
  endif()
endif()

# The desktop entry and the metainfo are the ones the build filled in.
foreach(pair "${DESKTOP_ENTRY}|${DATADIR}/applications/ketmo.desktop"
             "${METAINFO}|${DATADIR}/metainfo/io.github.ketmo.Ketmo.metainfo.xml")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 source)
  list(GET pair 1 target)
  if(EXISTS "${root}/${target}")
    execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${source}" "${root}/${target}" RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
      list(APPEND failures "${target} differs from ${source}")
    endif()
  endif()
endforeach()

# Each icon is a PNG of its size: the signature, then the IHDR chunk with the
# width and height as big-endian 32-bit numbers.
foreach(size IN LISTS icon_sizes)
  set(icon "${root}/${DATADIR}/icons/hicolor/${size}x${size}/apps/ketmo.png")
  if(NOT EXISTS "${icon}")
    continue()
  endif()
  file(READ "${icon}" header LIMIT 24 HEX)
  string(SUBSTRING "${header}" 0 32 signature)
  if(NOT signature STREQUAL "89504e470d0a1a0a0000000d49484452")
    list(APPEND failures "${icon} is not a PNG (header ${header})")
    continue()
  endif()
  string(SUBSTRING "${header}" 32 8 width_hex)
  string(SUBSTRING "${header}" 40 8 height_hex)
  math(EXPR width "0x${width_hex}")
  math(EXPR height "0x${height_hex}")
  if(NOT width EQUAL size OR NOT height EQUAL size)
    list(APPEND failures "${icon} is ${width}x${height}, not ${size}x${size}")
  endif()
endforeach()

# The manual page: gzip data when it is compressed, roff that starts with its
# title otherwise.
set(man_page "${root}/${MANDIR}/man1/${MAN_PAGE_NAME}")
if(EXISTS "${man_page}")
  file(READ "${man_page}" head LIMIT 2 HEX)
  if(MAN_PAGE_NAME MATCHES "\\.gz$" AND NOT head STREQUAL "1f8b")
    list(APPEND failures "${man_page} is not gzip data")
  elseif(NOT MAN_PAGE_NAME MATCHES "\\.gz$")
    file(STRINGS "${man_page}" title REGEX "^\\.TH KETMO 1")
    if(NOT title)
      list(APPEND failures "${man_page} has no .TH KETMO 1 line")
    endif()
  endif()
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "installation into ${DESTDIR}:\n  ${text}\n${install_output}")
endif()
list(LENGTH installed count)
message(STATUS "${count} files installed under ${root} as expected; ketmo --version: ${version}")
