# The Debian package of Marlune. `cpack -G DEB` in a build folder (or `./dev.sh package`, which
# makes a Release build first) turns what the build installs into marlune_<version>_<arch>.deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlune)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR Ovenna)
set(CPACK_PACKAGE_CONTACT "Ovenna <marlune@ovenna.jp>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "book of dates that come back every year")
set(CPACK_PACKAGE_DESCRIPTION [=[
Marlune keeps the dates that come back every year: birthdays, anniversaries,
memorial days. Each event is recorded once, with its date, a title, a detail
text and a category. For any day picked on the month calendar, Marlune lists
every event that falls on that month and day, whatever its year. An event of
29 February carries a rule for the years without one.

Events can be searched by date range, title, detail and category, exported
to CSV and iCalendar, and imported from CSV, iCalendar and vCard files (phone
contacts, other calendars) with every row checked and correctable before it
is stored. The windows and messages are in Japanese; all data stays in one
SQLite file in the user's home folder.]=])

# The architecture is the one dpkg reports (CPack asks dpkg when it is not set).
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What Qt loads at run time is out of sight of shlibdeps. The X11 platform plugin comes with
# libqt6gui6, which shlibdeps names since the program links Qt Gui; the SVG image and icon plugins
# that draw every icon (libqt6svg6) and Qt's Japanese texts for the standard buttons of message
# boxes and dialogs (qt6-translations-l10n) are named here.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, qt6-translations-l10n")
# The Japanese fonts the windows are laid out with; the import help asks for BIZ UDGothic.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, fonts-morisawa-bizud-gothic")

include(CPack)
