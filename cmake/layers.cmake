# The rules that keep the layers apart, read both by the build (cmake/tvxl.cmake) and by the include check
# (cmake/layer_check.cmake), so that what is linked and what may be included cannot drift apart.

# Folders in the order of their subsystems: a folder may include only itself and folders to its left. Every
# subfolder of platform/ is its own part of the platform layer and may include only platform/.
set(TVXL_FOLDER_ORDER platform core ui viewers takeoff drawings printing control host)

# Outside libraries beyond Qt Core, Gui and Widgets. One line each:
#   the platform folder that wraps the library (it is compiled against it),
#   PRIVATE (the layers above link it but cannot compile against it) or PUBLIC (they can),
#   the CMake targets, the headers (a regular expression on the name in the #include),
#   and after ALSO any further folders that may include those headers.
# A new outside library is one line here plus its find_package/pkg_check_modules in CMakeLists.txt.
set(TVXL_OUTSIDE_COUNT 0)
function(tvxl_outside folder link libs headers)
  cmake_parse_arguments(PARSE_ARGV 4 _arg "" "" "ALSO")
  math(EXPR n "${TVXL_OUTSIDE_COUNT} + 1")
  set(TVXL_OUTSIDE_COUNT ${n} PARENT_SCOPE)
  set(TVXL_OUTSIDE_${n}_FOLDER ${folder} PARENT_SCOPE)
  set(TVXL_OUTSIDE_${n}_LINK ${link} PARENT_SCOPE)
  set(TVXL_OUTSIDE_${n}_LIBS ${libs} PARENT_SCOPE)
  set(TVXL_OUTSIDE_${n}_HEADERS "${headers}" PARENT_SCOPE)
  set(TVXL_OUTSIDE_${n}_ALSO ${_arg_ALSO} PARENT_SCOPE)
endfunction()

tvxl_outside(pdf      PRIVATE PkgConfig::QPDF    "^qpdf/")
tvxl_outside(pdf      PRIVATE Qt6::Pdf
  "^QtPdf[A-Za-z]*/|^QPdf(BookmarkModel|Document[A-Za-z]*|Link|PageNavigator|PageRenderer|SearchModel|Selection|View)$")
tvxl_outside(imaging  PRIVATE PkgConfig::TIFF    "^tiff(io|conf|vers)?\\.h$|^tiffio\\.hxx$")
tvxl_outside(imaging  PRIVATE tvxl_gmagick_headers "^(magick|Magick\\+\\+|wand)/|^Magick\\+\\+\\.h$")
tvxl_outside(cad      PRIVATE PkgConfig::LIBZIP  "^zip(conf)?\\.h$")
tvxl_outside(sound    PRIVATE Qt6::Multimedia
  "^Qt(Multimedia|SpatialAudio)[A-Za-z]*/|^Q(Audio[A-Za-z]*|Camera[A-Za-z]*|ImageCapture|Media[A-Za-z]*|SoundEffect|Video[A-Za-z]*|WaveDecoder)$")
# Printing is done with Qt's own printer classes everywhere above the platform layer.
tvxl_outside(printers PUBLIC  Qt6::PrintSupport
  "^QtPrintSupport/|^Q(AbstractPrintDialog|PageSetupDialog|PrintDialog|PrintEngine|PrintPreview(Dialog|Widget)|Printer|PrinterInfo)$"
  ALSO platform/report core ui viewers takeoff drawings printing control host)
