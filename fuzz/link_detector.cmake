# The link detector and the plain-text to HTML conversion on arbitrary text.
orvanta_add_fuzzer(NAME link_detector SOURCES "${CMAKE_CURRENT_LIST_DIR}/LinkDetectorFuzzer.cpp")
