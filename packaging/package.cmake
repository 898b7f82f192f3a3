# The Debian package made by CPack: `make package`, or `cpack -G DEB` in a build
# folder. Its dependencies come from the shared libraries the program links
# (dpkg-shlibdeps), plus what those do not name.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ketmo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Ketmo")
set(CPACK_PACKAGE_CONTACT "Ketmo maintainers <maintainer@ketmo.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "viewer and light editor for triangle and quadrilateral meshes")
set(CPACK_PACKAGE_DESCRIPTION
    "Ketmo opens STL (ASCII and binary) and VRML 2.0 surface meshes made of
triangles and quadrilaterals, shows them in an OpenGL view that turns, zooms
and pans, flips or deletes single elements, and writes the mesh back as ASCII
STL or VRML or the picture as PNG, JPEG or BMP. Its interface is in Japanese.
.
The same program converts, renders and inspects meshes from the command line
without a display.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_PACKAGE_NAME ketmo)
set(CPACK_DEBIAN_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# --render draws through Mesa's display-free EGL and its software renderer;
# in a Wayland session the window is a Wayland client through Qt's platform
# plugin, which no linked library names.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libegl-mesa0, libgl1-mesa-dri, qt6-wayland")
# Japanese text in the windows, and Qt's own dialogs in Japanese.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk | fonts-ipafont-gothic, qt6-translations-l10n")

include(CPack)
