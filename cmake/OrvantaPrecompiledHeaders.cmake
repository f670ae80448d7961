# Precompiled headers. Most of a translation unit's compile time is Qt's and
# the standard library's headers, parsed again in every file; a target that
# calls orvanta_precompile_headers() parses them once. Only outside headers go
# in: our own change often, and a header in the precompiled set would make
# every file of the target (and every ccache entry) depend on it.
#
# ccache caches files built with a precompiled header only with the
# sloppiness set on the launcher in the top-level CMakeLists.txt, and with
# clang only when the header is built without its timestamp.
option(ORVANTA_PCH "Build with precompiled headers" ON)

set(ORVANTA_PCH_HEADERS
  <algorithm> <array> <atomic> <chrono> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <utility> <variant> <vector>
  <QByteArray> <QCoreApplication> <QDateTime> <QDebug> <QDir> <QFile> <QHash> <QJsonArray>
  <QJsonDocument> <QJsonObject> <QJsonValue> <QList> <QMutex> <QObject> <QSet> <QSettings>
  <QString> <QStringList> <QStringView> <QThread> <QUrl> <QVariant>)

# The test executables add GoogleTest.
set(ORVANTA_TEST_PCH_HEADERS ${ORVANTA_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# The application adds Qt Widgets and the web engine, which most of its files
# reach through our own headers.
set(ORVANTA_APP_PCH_HEADERS ${ORVANTA_PCH_HEADERS}
  <QAction> <QApplication> <QColor> <QEvent> <QFont> <QGuiApplication> <QHBoxLayout> <QImage> <QKeyEvent>
  <QLabel> <QLineEdit> <QMouseEvent> <QPainter> <QPainterPath> <QPixmap> <QPointer> <QPushButton> <QScreen>
  <QScrollBar> <QTimer> <QVBoxLayout> <QVariantAnimation> <QWebEnginePage> <QWebEngineProfile>
  <QWebEngineSettings> <QWebEngineView> <QWheelEvent> <QWidget>)

# The widget tests: the application's set and GoogleTest.
set(ORVANTA_WIDGET_TEST_PCH_HEADERS ${ORVANTA_APP_PCH_HEADERS} <gtest/gtest.h> <gmock/gmock.h>)

# orvanta_precompile_headers(<target> <header>...)
function(orvanta_precompile_headers target)
  if(NOT ORVANTA_PCH)
    return()
  endif()
  target_precompile_headers(${target} PRIVATE ${ARGN})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# orvanta_reuse_precompiled_headers(<target> <from>): target uses the header
# built for <from>, whose compile flags it must share.
function(orvanta_reuse_precompiled_headers target from)
  if(NOT ORVANTA_PCH)
    return()
  endif()
  target_precompile_headers(${target} REUSE_FROM ${from})
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()
